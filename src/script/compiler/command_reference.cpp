/*
 * Keeps one help row per script command and turns the rows into a Markdown reference table.
 * kCommandHelp is a fixed array sized from kCommandTable and lists the commands in the same order,
 * with the same keyword spellings, so the two lists line up by position. commandHelp hands the
 * array out as a read-only span. commandReferenceMarkdown writes a header, one table row per
 * command and the begin and end marker texts around the table. Keywords lose their trailing blank
 * for display, and the other cells have each '|' escaped so the table columns do not split.
 */
#include "script/compiler/command_reference.h"

#include <array>

#include "script/compiler/command_table.h"

namespace velm {

// Syntax: NAME a picture name (a '#' name is a composite group), T a
// transition (0-128 a kind, larger values milliseconds), N a number, VAR a
// variable reference.
namespace {

// Each row's keyword copies the command table's keyword exactly, trailing blank included ("BG "
// but "SPR"), and the rows follow the table's order. A command added to or moved in kCommandTable
// needs its help row at the same position, because the array length is taken from the table.
const std::array<CommandHelp, kCommandTable.size()> kCommandHelp = {{
    {"BG ", "@BG NAME[,T]", "Shows a background picture, clearing the sprites.", "@BG room,300"},
    {"GRA ", "@GRA NAME[,T]", "Same as `BG`.", "@GRA room"},
    {"BGKEEP ", "@BGKEEP NAME[,T]", "Changes the background and keeps the sprites.",
     "@BGKEEP room_night,1"},
    {"SPR", "@SPR NAME[,NAME...][,T]",
     "Shows up to five sprites from left to right; a parameter starting with a digit is the "
     "transition.",
     "@SPR hero,girl,300"},
    {"CLRS", "@CLRS [T]", "Removes every sprite.", "@CLRS 300"},
    {"CLRB", "@CLRB [T]", "Same as `CLRS`.", "@CLRB"},
    {"CV ", "@CV NAME", "Plays a voice from `vl_cv`.", "@CV hero001"},
    {"SE ", "@SE NAME", "Plays a sound effect from `vl_se` once.", "@SE door"},
    {"SELOOP ", "@SELOOP NAME", "Plays a sound effect as the ambient loop.", "@SELOOP rain"},
    {"SEOFF", "@SEOFF", "Stops the ambient loop.", "@SEOFF"},
    {"XFADE ", "@XFADE TEXT", "Accepted and ignored at run time.", "@XFADE 1"},
    {"MUSIC ", "@MUSIC N", "Plays music track N of `vl_bgm.vlm`; 0 stops the music.", "@MUSIC 3"},
    {"JMP ", "@JMP SCRIPT[:LABEL]",
     "Continues in another script, at its start or at a label; the call stack is cleared.",
     "@JMP story2:START"},
    {"CHAIN ", "@CHAIN SCRIPT[:LABEL]", "Same as `JMP`.", "@CHAIN story2"},
    {"CALL ", "@CALL SCRIPT[:LABEL]",
     "Runs another script and comes back after this line when it ends.", "@CALL sub"},
    {"GO ", "@GO LABEL", "Continues at a label of this script.", "@GO AGAIN"},
    {"IF ", "@IF EXPR @COMMAND | @IF EXPR !ASSIGNMENT | @IF EXPR then a `{` block",
     "Runs the inline statement, or the block on the next lines, when the condition holds.",
     "@IF V1=1 @GO AGAIN"},
    {"ELSE", "@ELSE", "After an `IF` block: the block on the next lines runs when it did not.",
     "@ELSE"},
    {"END", "@END", "Ends the script: back to the caller of `CALL`, or the end of the story.",
     "@END"},
    {"RETURN", "@RETURN", "Same as `END`.", "@RETURN"},
    {"STOP", "@STOP", "Ends skip mode and lets the frame go on.", "@STOP"},
    {"SHAKE ", "@SHAKE KIND,N,N", "Shakes the screen.", "@SHAKE 1,10,500"},
    {"WIN_OPEN", "@WIN_OPEN", "Shows the message window.", "@WIN_OPEN"},
    {"WIN_CLOSE", "@WIN_CLOSE", "Hides the message window.", "@WIN_CLOSE"},
    {"SLEEP ", "@SLEEP MS", "Waits the given milliseconds.", "@SLEEP 1000"},
    {"UNTIL", "@UNTIL [CV|SE]",
     "Waits until the voice (`CV`) or the sound effect (`SE`) has finished.", "@UNTIL CV"},
    {"GAMEINIT", "@GAMEINIT", "Resets the game variables for a new game.", "@GAMEINIT"},
    {"LOOP", "@LOOP [EXPR]",
     "Repeats the `{` block on the next lines while the condition holds (always without one); "
     "`BREAK` leaves it.",
     "@LOOP V1<3"},
    {"BRING ", "@BRING [FAST|SLOW,]N[,N...]",
     "Stores the number of values given in the bring count; speed and values are not used.",
     "@BRING FAST,1,2"},
    {"TITLE ", "@TITLE TEXT", "Sets the window title.", "@TITLE Chapter 1"},
    {"SAVECTRL ", "@SAVECTRL N",
     "Sets the save control value (which save and load items the menus offer).", "@SAVECTRL 1"},
    {"MASK", "@MASK [NAME]", "Sets the mask picture of the next transition; empty clears it.",
     "@MASK wipe"},
    {"MAP", "@MAP", "Runs the click map set up before.", "@MAP"},
    {"DBG_MODE", "@DBG_MODE N", "Sets the debug mode value.", "@DBG_MODE 0"},
    {"GAMECLR", "@GAMECLR", "Marks the game as cleared in the persistent data.", "@GAMECLR"},
    {"EXITGAME", "@EXITGAME", "Asks to end the game.", "@EXITGAME"},
    {"LOAD", "@LOAD", "Opens the load screen.", "@LOAD"},
    {"WHIPPER ", "@WHIPPER N",
     "Holds the story on this line for good; kept for old scripts, do not use.", "@WHIPPER 2"},
    {"SETNAME", "@SETNAME", "Lets the player enter the names.", "@SETNAME"},
    {"CONFIG", "@CONFIG", "Opens the configuration screen.", "@CONFIG"},
    {"VIEWER ", "@VIEWER N", "Opens the gallery viewer section N of `_view`.", "@VIEWER 0"},
    {"OVR ", "@OVR NAME|OFF[,T]", "Shows or removes the overlay picture.", "@OVR rain,300"},
    {"WATCH ", "@WATCH ON|OFF | @WATCH SLOT,VAR", "Debug window: watches a variable.",
     "@WATCH 0,V1"},
    {"OBJECT ", "@OBJECT ON|OFF|MAP|CLR", "Switches the script-driven objects.", "@OBJECT ON"},
    {"OBJ_LOAD ", "@OBJ_LOAD N,NAME|OFF[,FRAMES]", "Loads a picture into object N.",
     "@OBJ_LOAD 1,star,4"},
    {"OBJ_SET ", "@OBJ_SET N,ON|OFF|PRI | @OBJ_SET N,VAR,VAR",
     "Sets the state of object N, or its values from two variables.", "@OBJ_SET 1,ON"},
    {"OBJ_PACK ", "@OBJ_PACK N,X,Y[,X,Y...]", "Gives object N up to eight positions.",
     "@OBJ_PACK 1,10,20,30,40"},
    {"OBJ_ANIM ", "@OBJ_ANIM N,ON|OFF|PRI | @OBJ_ANIM N,VAR,VAR",
     "Sets the animation state of object N.", "@OBJ_ANIM 1,ON"},
    {"ANIM ", "@ANIM NAME",
     "Plays a movie from `vl_anim` (or, as `#NAME`, from the game folder) to its end before "
     "the script goes on.",
     "@ANIM opening.webm"},
    {"MAINTENANCE", "@MAINTENANCE N", "Accepted; does nothing in the engine.", "@MAINTENANCE 0"},
    {"BREAK", "@BREAK", "Leaves the innermost `LOOP` block.", "@BREAK"},
    {"MAKE_MASK ", "@MAKE_MASK N", "Makes a mask picture for the next transition.", "@MAKE_MASK 1"},
    {"TW_SET", "@TW_SET [N]", "Selects text-window frame set N.", "@TW_SET 1"},
    {"WEB ", "@WEB ADDRESS", "Opens a web address in the browser.", "@WEB https://example.com/"},
    {"FACE ", "@FACE NAME[,T]", "Shows the face picture beside the text; empty removes it.",
     "@FACE hero_smile"},
    {"VSYNC", "@VSYNC", "Ends the interpreter's slice for this frame.", "@VSYNC"},
    {"OBJ ", "@OBJ N,VAR,VAR[,VAR...]", "Sets up to six values of an object from variables.",
     "@OBJ 1,V1,V2"},
}};

// Strips every trailing blank, so "BG " becomes "BG" and "WIN_OPEN", which has none, comes back
// unchanged; blanks inside a keyword are kept.
std::string trimmed(std::string_view keyword) {
  while (!keyword.empty() && keyword.back() == ' ') keyword.remove_suffix(1);
  return std::string(keyword);
}

// A table cell: '|' would end the cell.
std::string cell(std::string_view text) {
  // Each '|' becomes the two characters "\|" and every other byte is copied as it is, so "@OVR
  // NAME|OFF[,T]" becomes "@OVR NAME\|OFF[,T]"; backslashes already in the text are not doubled.
  std::string out;
  for (char c : text) {
    if (c == '|')
      out += "\\|";
    else
      out.push_back(c);
  }
  return out;
}

}  // namespace

// The span views the static array, so it stays valid for the life of the program and has
// kCommandTable.size() entries.
std::span<const CommandHelp> commandHelp() { return kCommandHelp; }

std::string commandReferenceMarkdown() {
  // The output is the begin marker, a blank line, the header and separator rows, one row per
  // command, a blank line, the end marker and a final newline.
  std::string out(kReferenceBegin);
  out += "\n\n| Keyword | Syntax | What it does | Example |\n|---|---|---|---|\n";
  // Rows come out in array order, which is the command table's order, not alphabetical.
  for (const CommandHelp& h : kCommandHelp) {
    // The keyword cell is only trimmed, not escaped, while syntax, summary and example go through
    // cell; the row for "CV " reads "| `CV` | `@CV NAME` | Plays a voice from `vl_cv`. | `@CV
    // hero001` |".
    out += "| `" + trimmed(h.keyword) + "` | `" + cell(h.syntax) + "` | " + cell(h.summary) +
           " | `" + cell(h.example) + "` |\n";
  }
  out += "\n";
  out += kReferenceEnd;
  out += "\n";
  return out;
}

}  // namespace velm
