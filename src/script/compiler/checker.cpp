/*
 * Checks a list of scripts without running them, reporting each problem as a finding (file,
 * 1-based line and column, level, message, source line) in a CheckReport. Checker::run sets the
 * order: sources are read and compiled on two threads, then compiler diagnostics, unclosed braces
 * and case-sharing strings are reported, the story lines are checked command by command, the
 * gallery definition is checked against the VIEWER commands, and, when a game folder is given, the
 * game's archives and system pictures are checked. Every finding goes through Checker::add, which
 * takes the file name and source lines from the `file` and `lines` fields, so those must point at
 * the right script before each call. The findings are stably sorted by file and line at the end.
 */
#include "script/compiler/checker.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <thread>

#include "platform/cp932.h"
#include "script/compiler/command_reference.h"
#include "script/compiler/command_table.h"
#include "script/compiler/game_assets.h"

namespace velm {

namespace {

// These menu keywords are not looked up in the command table: checkCommand handles them before
// findCommand, and suggestCommand offers them as suggestions as well.
constexpr std::array<std::string_view, 3> kMenuKeywords = {"SELECT", "CLICKMAP", "SWITCH"};

// The compiler's own diagnostics (code page 932, the fixed part of each
// message) in English; the text after the fixed part is quoted.
struct Translation {
  // Compared byte for byte against the start of the compiler's message, which is in code page 932.
  std::string_view prefix;
  std::string_view english;
  // When true, the rest of the message after the prefix is converted to UTF-8 and appended in
  // single quotes; when false, that rest is dropped.
  bool quotes = false;
};
// translateDiagnostic takes the first entry whose prefix starts the message, so the order of
// entries matters. run also refers to entry 3 by index to drop that diagnostic when an unclosed
// '{' is reported instead, so moving entries changes that check.
constexpr std::array<Translation, 13> kTranslations = {{
    {"\x8F\x64\x95\xA1\x92\xE8\x8B`", "label defined twice: ", true},
    {"\x83\x89\x83x\x83\x8B\x90\x94\x82\xAA"
     "256\x92\xB4",
     "more than 256 labels: ", true},
    {"\x83u\x83\x8D\x83\x62\x83N\x83l\x83X\x83g\x82\xAA"
     "10\x92i\x82\xF0\x92\xB4\x82\xA6\x82\xBD\x81\x42",
     "blocks nested more than 10 deep: ", true},
    {"\x83u\x83\x8D\x83\x62\x83N { } \x82\xAA\x82\xA8\x82\xA9\x82\xB5\x82\xA2\x81\x42",
     "unbalanced '{' '}' block: ", true},
    {"\x83R\x83}\x83\x93\x83h\x82\xAA\x92\xB7\x82\xB7\x82\xAC\x82\xE9",
     "command too long for one record"},
    {"\x83p\x83\x89\x83\x81\x81[\x83^\x95s\x90\xB3", "bad parameter"},
    {"\x95\xCF\x90\x94\x94\xCD\x88\xCD\x8AO ", "variable out of range: ", true},
    {"\x83R\x81[\x83h\x82\xAA", "compiled code larger than 50000 bytes"},
    {"\x95\xB6\x8E\x9A\x97\xF1\x82\xAA", "more than 32767 strings"},
    {"\x83W\x83\x83\x83\x93\x83v\x90\xE6", "jump target beyond offset 32767"},
    {"\x8Ds\x90\x94\x82\xAA", "more than 32767 lines"},
    {"NUL", "NUL byte replaced by a blank"},
    {"\x83\x81\x83j\x83\x85\x81[", "menu not followed by a '{' block"},
}};

// Every text put into a finding passes through here, so the report is UTF-8 even though the
// scripts are code page 932.
std::string toUtf8(std::string_view cp932) { return cp932ToUtf8Lossy(cp932); }

}  // namespace

// For a quoted entry, a message made of its prefix followed by "LBL" becomes the English text
// followed by 'LBL'.
std::string translateDiagnostic(const std::string& text) {
  for (const Translation& t : kTranslations) {
    if (text.compare(0, t.prefix.size(), t.prefix) != 0) continue;
    if (!t.quotes) return std::string(t.english);
    return std::string(t.english) + "'" + toUtf8(text.substr(t.prefix.size())) + "'";
  }
  // A message matching no prefix is passed on whole, only converted.
  return toUtf8(text);  // English already (number and assignment messages)
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// 1-based character column of byte `at` of a code page 932 line.
int columnOf(std::string_view line, std::size_t at) {
  // Steps by charLength, so a double-byte character counts as one column: two double-byte
  // characters and then 'A' at byte 4 give column 3. The loop also stops at the end of the line
  // when `at` lies past it.
  int column = 1;
  for (std::size_t i = 0; i < at && i < line.size(); i += charLength(line, i)) ++column;
  return column;
}
// Used for byte prefixes in code page 932 text; the comparison is byte-wise and case-sensitive.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Only spaces and tabs are removed, not other whitespace.
std::string trim(std::string_view s) {
  std::size_t a = 0;
  std::size_t b = s.size();
  while (a < b && isBlank(s[a])) ++a;
  while (b > a && isBlank(s[b - 1])) --b;
  return std::string(s.substr(a, b - a));
}

// Rule lines and commands drop tabs entirely rather than turning them into blanks, so "BG\tX"
// becomes "BGX".
std::string removeTabs(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != '\t') out.push_back(c);
  }
  return out;
}

// Both markers are searched from `from`, ";;" first, then "//" in what is left. checkStoryLines
// passes 1, so a comment marker at the very start of a line is not cut and the line keeps its
// first character.
void cutComments(std::string& s, std::size_t from) {
  std::size_t at = s.find(";;", from);
  if (at != std::string::npos) s.resize(at);
  at = s.find("//", from);
  if (at != std::string::npos) s.resize(at);
}

// Levenshtein distance kept in one row: `diag` holds the previous row's value at j-1 before it is
// overwritten. "JUMP" against "JMP" gives 1 (one deletion).
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// The first row whose keyword starts the upper-cased command text wins, so a keyword that is a
// prefix of another hides it when it comes earlier in the table.
const CommandRow* findCommand(std::string_view up) {
  for (const CommandRow& row : kCommandTable) {
    if (startsWith(up, row.keyword)) return &row;
  }
  return nullptr;
}

// Applies the definitions as the compiler does: the first occurrence of
// each name, globals then locals, in definition order.
void applyDefinitions(std::string& text, const Definitions& globals, const Definitions& locals) {
  // Each name is replaced only at its first occurrence, and only once, so a name used twice in one
  // line keeps its second '#' form; the local pass sees the text the global pass already changed.
  for (const Definitions* defs : {&globals, &locals}) {
    for (const auto& [name, value] : defs->pairs) {
      std::size_t at = text.find(name);
      if (at != std::string::npos) text.replace(at, name.size(), value);
    }
  }
}

// '#' names left in a text after the definitions were applied.
std::vector<std::string> hashNames(std::string_view text) {
  // A name runs from '#' to the first separator, so "#A,#B=1" yields "#A" and "#B". Setting i to j
  // - 1 lets the loop's step land on the separator after the name.
  std::vector<std::string> names;
  for (std::size_t i = 0; i < text.size(); i += charLength(text, i)) {
    if (text[i] != '#') continue;
    std::size_t j = i + 1;
    while (j < text.size() && text[j] != ',' && text[j] != ':' && !isBlank(text[j]) &&
           text[j] != '@' && text[j] != '!' && text[j] != ')' && text[j] != '=' && text[j] != '+' &&
           text[j] != '-' && text[j] != ']') {
      j += charLength(text, j);
    }
    names.emplace_back(text.substr(i, j - i));
    i = j - 1;
  }
  return names;
}

// Commands with these layouts name pictures or groups, so checkCommand lets a leftover '#' name
// pass when it is a known picture group.
bool namesPictures(CommandLayout layout) {
  return layout == CommandLayout::kPicture || layout == CommandLayout::kSprites ||
         layout == CommandLayout::kOverlay || layout == CommandLayout::kFace ||
         layout == CommandLayout::kObjLoad;
}

// How many parameters a command takes and what each must be: 'N' a number
// (or transition), 'V' a variable, 'S' a name or text, '*' anything. The
// last kind repeats up to `most`. Commands not listed take free text.
struct ParameterRule {
  // Must equal the command table's keyword exactly, trailing blank included, since parameterRule
  // compares whole strings.
  std::string_view keyword;  // as in the command table
  int least;
  int most;
  std::string_view kinds;
};
// Parameter i takes kind kinds[min(i, size - 1)], so "@OBJ" with "V" wants 3 to 6 variables and
// "@OBJ_PACK" with "N" wants 1 to 17 numbers. Commands with a most of 0 are told their text would
// be ignored.
constexpr std::array<ParameterRule, 40> kParameterRules = {{
    {"BG ", 1, 2, "SN"},        {"GRA ", 1, 2, "SN"},      {"BGKEEP ", 1, 2, "SN"},
    {"CLRS", 0, 1, "N"},        {"CLRB", 0, 1, "N"},       {"CV ", 1, 1, "S"},
    {"SE ", 1, 1, "S"},         {"SELOOP ", 1, 1, "S"},    {"SEOFF", 0, 0, ""},
    {"MUSIC ", 1, 1, "N"},      {"JMP ", 1, 2, "SS"},      {"CHAIN ", 1, 2, "SS"},
    {"CALL ", 1, 2, "SS"},      {"GO ", 1, 1, "S"},        {"ELSE", 0, 0, ""},
    {"END", 0, 0, ""},          {"RETURN", 0, 0, ""},      {"STOP", 0, 0, ""},
    {"SHAKE ", 3, 3, "NNN"},    {"WIN_OPEN", 0, 0, ""},    {"WIN_CLOSE", 0, 0, ""},
    {"SLEEP ", 1, 1, "N"},      {"GAMEINIT", 0, 0, ""},    {"SAVECTRL ", 1, 1, "N"},
    {"DBG_MODE", 1, 1, "N"},    {"GAMECLR", 0, 0, ""},     {"EXITGAME", 0, 0, ""},
    {"LOAD", 0, 0, ""},         {"WHIPPER ", 1, 1, "N"},   {"SETNAME", 0, 0, ""},
    {"CONFIG", 0, 0, ""},       {"VIEWER ", 1, 1, "N"},    {"OVR ", 1, 2, "SN"},
    {"OBJ_LOAD ", 2, 3, "VSN"}, {"OBJ_PACK ", 1, 17, "N"}, {"FACE ", 1, 2, "SN"},
    {"VSYNC", 0, 0, ""},        {"OBJ ", 3, 6, "V"},       {"MAP", 0, 0, ""},
    {"BREAK", 0, 0, ""},
}};

// Linear search by exact keyword; nullptr means the command's parameters are not checked.
const ParameterRule* parameterRule(std::string_view keyword) {
  for (const ParameterRule& r : kParameterRules) {
    if (r.keyword == keyword) return &r;
  }
  return nullptr;
}

// The parameters of a command text, split at ',' and ':' as the compiler
// does; none for an empty text.
std::vector<std::string> splitParameters(std::string_view params) {
  // A separator at the end gives an empty last parameter, so "A," splits into "A" and "". The loop
  // runs one step past the end (advancing by 1 there) to close the last parameter.
  std::vector<std::string> out;
  if (trim(params).empty()) return out;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= params.size();
       i += (i < params.size() ? charLength(params, i) : 1)) {
    if (i == params.size() || params[i] == ',' || params[i] == ':') {
      out.emplace_back(params.substr(from, i - from));
      from = i + 1;
    }
  }
  return out;
}

// Only the first character after an optional '-' is examined: "12X" passes, "-" alone and "$"
// alone fail, "$1F" passes.
bool looksLikeNumber(std::string_view p) {
  std::string t = trim(p);
  if (t.empty()) return true;  // an empty number is 0
  std::size_t i = 0;
  if (t[i] == '-') ++i;
  if (i < t.size() && t[i] == '$') return i + 1 < t.size();
  return i < t.size() && isDigit(t[i]);
}

// An optional single letter from the list, then only digits: "V12" and "12" pass, "V" and "V1A"
// fail, and an empty parameter passes.
bool looksLikeVariable(std::string_view p) {
  std::string t = trim(p);
  if (t.empty()) return true;
  std::size_t i = 0;
  if (std::string_view("VBFEDRSLG").find(t[0]) != std::string_view::npos) ++i;
  if (i >= t.size()) return false;
  for (; i < t.size(); ++i) {
    if (!isDigit(t[i])) return false;
  }
  return true;
}

// plural(1, "parameter") gives "1 parameter", plural(3, "parameter") "3 parameters".
std::string plural(int n, std::string_view word) {
  return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

// The usage line of a command from the language reference.
std::string usageOf(std::string_view keyword) {
  // Returns an empty string for a keyword the language reference does not list, which leaves an
  // empty "()" in checkParameters' messages.
  for (const CommandHelp& h : commandHelp()) {
    if (h.keyword == keyword) return std::string(h.syntax);
  }
  return {};
}

// The 0-based line and byte offset of every '{' of a story script that is
// never closed, in order (lines from a rule section header on are data).
std::vector<std::pair<int, std::size_t>> unclosedBraces(const std::vector<std::string>& lines) {
  // Only the first non-blank character of a line counts; a '}' with nothing open is ignored, and
  // what is left on the stack is returned oldest first.
  std::vector<std::pair<int, std::size_t>> open;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (startsWith(l, "#RULE")) break;
    std::size_t at = 0;
    while (at < l.size() && isBlank(l[at])) ++at;
    if (at >= l.size()) continue;
    if (l[at] == '{') open.emplace_back(static_cast<int>(i), at);
    if (l[at] == '}' && !open.empty()) open.pop_back();
  }
  return open;
}

// Text after a '<' option line's condition: what the plate shows.
std::string optionText(std::string_view rest) {
  // "(V1=1)Yes" gives "Yes"; a '(' with no ')' gives an empty text.
  if (!rest.empty() && rest[0] == '(') {
    std::size_t close = rest.find(')');
    return close == std::string_view::npos ? std::string() : std::string(rest.substr(close + 1));
  }
  return std::string(rest);
}

// True for a line that compiles to something that runs: not empty, not a
// comment, not a local definition.
bool runsSomething(std::string_view line) {
  // Comment lines (';' or '/') and local definitions ('#') do not give a SELECT option a body.
  std::string t = trim(line);
  if (t.empty()) return false;
  return t[0] != ';' && t[0] != '/' && t[0] != '#';
}

// Calls work(i) for i = 0 ... n-1 on two threads.
template <typename Work>
void inParallel(std::size_t n, Work work) {
  // The shared counter hands each index to exactly one of the two loops, so `work` runs once per
  // index and must be able to run concurrently for different indices.
  std::atomic<std::size_t> next{0};
  auto loop = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < n;) work(i);
  };
  // With fewer than two items no thread is started.
  if (n < 2) {
    loop();
    return;
  }
  std::thread other(loop);
  loop();
  other.join();
}

// What run learns about one script: its lines, whether it could be read, whether it is a rule
// script, its upper-cased labels, its strings and its compiled code. checkTarget reads the labels
// of other scripts, so all of them are filled before any story line is checked.
struct ScriptFacts {
  std::vector<std::string> lines;  // code page 932
  bool readable = false;
  bool rule = false;
  std::set<std::string> labels;  // upper-cased
  std::vector<std::string> strings;
  CompiledScript compiled;
};

// Reads the operands of one compiled record; reads past the record give 0.
struct RecordReader {
  // The whole compiled code; `end` is where the current record stops.
  const std::vector<std::uint8_t>& code;
  std::size_t at;
  std::size_t end;
  // Once the record is used up `at` is pinned to `end` and every further read gives 0; u16 reads
  // two bytes low byte first.
  std::uint32_t u8() { return at < end ? code[at++] : (at = end, 0u); }
  std::uint32_t u16() {
    std::uint32_t lo = u8();
    return lo | (u8() << 8);
  }
};

// A rule line as the rule compiler stores it: upper-cased, tabs removed,
// comments cut; empty when the line is dropped.
std::string normaliseRuleLine(std::string_view line) {
  // Lines starting with ';' are dropped. Comments are cut from position 0, so a line starting with
  // "//" or ";;" also becomes empty.
  if (line.empty() || line[0] == ';') return {};
  std::string s = upperCp932(removeTabs(line));
  cutComments(s, 0);
  return s;
}

// The picture name of a rule part line: the text before the first ',' or
// ':' with the blanks around it removed.
std::string partName(std::string_view line) {
  // "FACE01 , 10 : 20" gives "FACE01".
  std::size_t end = line.find_first_of(",:");
  return trim(line.substr(0, end));
}

// True for a background name that is a solid colour ("S" and three
// characters) and an overlay colour ("S" and four).
bool colourName(std::string_view upper, std::size_t length) {
  // Background and rule-part names are checked with length 4, overlay names with 5; `upper` is
  // expected upper-cased, so a lower-case 's' does not count.
  return upper.size() == length && upper[0] == 'S';
}

// Full-width columns a character takes: half for single bytes.
int halfColumns(std::string_view text, std::size_t at) { return charLength(text, at) == 2 ? 2 : 1; }

// True for a line of message text: none of the other kinds of line.
bool isMessageText(std::string_view line) {
  // A line starting with any of these characters is a command, label, comment, definition, option
  // or block brace, not text.
  if (line.empty()) return false;
  if (std::string_view("#;/!:\\=<>@*{}").find(line[0]) != std::string_view::npos) return false;
  // "●" begins a choice option.
  return !startsWith(line, "\x81\x9C");
}

// Holds the whole check: the script list, facts per script, the global definitions, picture group
// names, the report being built, the current file, and items gathered during the story pass
// (SELECT options, VIEWER uses) for checks that run later.
struct Checker {
  const ScriptList& list;
  std::vector<ScriptFacts> facts;
  Definitions globals;
  std::set<std::string> groups;  // '#' group names of the rule lists, upper-cased
  CheckReport report;
  std::string file;
  // Points at the current script's lines, so add can quote the source; nullptr for findings about
  // the configuration, which then carry no source text.
  const std::vector<std::string>* lines = nullptr;  // of the current file
  // Choice options of SELECT menus, for the plate width.
  struct Option {
    // Options are checked after all story lines, so each keeps its own file and lines for add.
    std::string file;
    int line0;
    std::string text;  // code page 932
    const std::vector<std::string>* lines;
  };
  // Filled by checkMenuOptions during the story pass; checked by checkChoiceWidths once the game's
  // configuration is known.
  std::vector<Option> options;
  // VIEWER commands, for the gallery definition.
  struct ViewerUse {
    std::string file;
    int line0;
    int view;
    const std::vector<std::string>* lines;
  };
  // Filled by checkCommand; checkViewer matches each against the views of _VIEW.
  std::vector<ViewerUse> viewer_uses;
  // The name of the script whose story lines are being checked; checkTarget looks up '@GO' labels
  // in it.
  std::string script;
  const GameAssets* game = nullptr;

  // The list is held by reference and must outlive the checker.
  explicit Checker(const ScriptList& l) : list(l) {}

  bool hasGroup(const std::string& upper_name) const { return groups.count(upper_name) != 0; }

  // Filled on the first missing name that needs them. An empty name is pushed when nothing was
  // found, so an empty cache is never filled twice; suggestName skips empty candidates.
  std::vector<std::string> picture_names;  // of the game's archives, upper-cased
  std::vector<std::string> voice_names;    // of the game's voices and effects
  std::vector<std::string> effect_names;

  // "; did you mean 'X'?" for the nearest candidate, or nothing.
  static std::string didYouMean(std::string_view word, const std::vector<std::string>& candidates,
                                std::string_view prefix = {}) {
    // `prefix` goes before the suggestion in the message, and the suggestion keeps the candidate's
    // own spelling.
    std::string best = suggestName(word, candidates);
    if (best.empty()) return {};
    return "; did you mean '" + std::string(prefix) + toUtf8(best) + "'?";
  }

  void missingPicture(int line0, const std::string& what, const std::string& name) {
    // Names are cut at the first '.', so "BG01.BMP" is offered as "BG01".
    if (picture_names.empty()) {
      for (const CatalogueVolume* v : {&game->catalogue.pictures[0], &game->catalogue.pictures[1],
                                       &game->catalogue.second_pictures}) {
        for (const std::string& n : v->names) picture_names.push_back(n.substr(0, n.find('.')));
      }
      if (picture_names.empty()) picture_names.emplace_back();
    }
    add(line0, FindingLevel::kError,
        what + " '" + toUtf8(name) + "' not found in the picture archives" +
            didYouMean(name, picture_names));
  }

  // The resources a story script's records name, against the game's
  // archives and rule lists.
  void checkRecords(const CompiledScript& s) {
    // Each record is two bytes of signed 0-based line, one length byte counting from the opcode
    // byte on, the opcode, then operands; the next record starts 3 + length bytes on. A length of
    // 0 stops the walk.
    const std::vector<std::uint8_t>& code = s.code;
    auto text = [&](std::uint32_t index) {
      return index < s.strings.size() ? s.strings[index] : std::string();
    };
    for (std::size_t at = 0; at + 4 <= code.size();) {
      const int line0 = static_cast<std::int16_t>(code[at] | (code[at + 1] << 8));
      const std::size_t length = code[at + 2];
      if (length == 0) break;
      const auto opcode = static_cast<Opcode>(code[at + 3]);
      // The end is clamped to the code, so a record claiming more bytes than remain reads zeros
      // past the end.
      RecordReader r{code, at + 4, std::min(code.size(), at + 3 + length)};
      at += 3 + length;
      switch (opcode) {
        case Opcode::kBg:
        case Opcode::kBgKeep: {
          // The first operand byte is skipped; the name's string index follows it.
          r.u8();
          const std::string name = upperCp932(trim(text(r.u16())));
          // '#' names are checked as names elsewhere, and a solid colour is no picture.
          if (name.empty() || name[0] == '#' || colourName(name, 4)) break;
          if (game->pictures_present && !pictureInArchives(*game, name)) {
            missingPicture(line0, "background picture", name);
          }
          break;
        }
        case Opcode::kOverlay: {
          r.u8();
          const std::uint32_t index = r.u16();
          // kNoString means the record names no picture.
          if (index == kNoString) break;
          const std::string name = upperCp932(trim(text(index)));
          if (name.empty() || name[0] == '#' || colourName(name, 5)) break;
          if (game->pictures_present && !pictureInArchives(*game, name)) {
            missingPicture(line0, "overlay picture", name);
          }
          break;
        }
        case Opcode::kObjLoad: {
          r.u16();
          const std::uint32_t index = r.u16();
          const std::string name = upperCp932(trim(text(index)));
          if (index == kNoString || name.empty()) break;
          if (game->pictures_present && !pictureInArchives(*game, name)) {
            missingPicture(line0, "object picture", name);
          }
          break;
        }
        case Opcode::kSpr:
        case Opcode::kFace: {
          r.u8();
          // A sprite record carries a count byte and that many string indices; a face record
          // carries one.
          const std::uint32_t count = opcode == Opcode::kSpr ? r.u8() : 1;
          for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t index = r.u16();
            const std::string name = upperCp932(trim(text(index)));
            // Names written with '#' are checked with the other '#' names.
            if (index == kNoString || name.empty() || name[0] == '#') continue;
            // The group set holds names with their leading '#', upper-cased, as the rule lists
            // store them, so the bare name is prefixed before lookup.
            if (!hasGroup("#" + name)) {
              add(line0, FindingLevel::kError,
                  std::string(opcode == Opcode::kSpr ? "sprite" : "face") + " group '#" +
                      toUtf8(name) + "' not found in _sprset" +
                      didYouMean("#" + name, {groups.begin(), groups.end()}));
            }
          }
          break;
        }
        case Opcode::kVoice:
        case Opcode::kSound:
        case Opcode::kSoundLoop: {
          // Voice, effect and loop-effect names are trimmed but not upper-cased before the lookup.
          const std::string name = trim(text(r.u16()));
          if (name.empty()) break;
          const bool voice = opcode == Opcode::kVoice;
          if (!(voice ? voiceFound(*game, name) : effectFound(*game, name))) {
            std::vector<std::string>& known = voice ? voice_names : effect_names;
            if (known.empty()) {
              known = voice ? voiceNames(*game) : effectNames(*game);
              if (known.empty()) known.emplace_back();
            }
            add(line0, FindingLevel::kError,
                std::string(voice ? "voice" : "effect") + " '" + toUtf8(name) + "' not found (no " +
                    toUtf8(name) + ".ogg in " + (voice ? "vl_cv" : "vl_se") + ")" +
                    didYouMean(name, known));
          }
          break;
        }
        case Opcode::kAnim: {
          const std::string name = text(r.u16());
          if (name.empty()) break;
          // A '#' name is a path in the game folder without its '#'; any other name gets the
          // catalogue's animation prefix. The file must both lie inside the game folder and be
          // found.
          const std::string path =
              name[0] == '#' ? name.substr(1) : game->catalogue.animation_prefix + name;
          std::vector<std::string> reports;
          if (!platformPathInside(game->catalogue, path) ||
              !locatePlatformFile(game->catalogue, path, reports)) {
            add(line0, FindingLevel::kError,
                "movie '" + toUtf8(name) + "' not found (" +
                    (name[0] == '#' ? std::string("in the game folder")
                                    : "no " + toUtf8(name) + " in vl_anim") +
                    ")");
          }
          break;
        }
        case Opcode::kMusic: {
          // Read as signed, so a track of 0 or below is not checked.
          const int track = static_cast<std::int16_t>(r.u16());
          if (track > 0 && !musicTrackFound(*game, track)) {
            // Without the music archive the engine plays Ogg files instead.
            char where[64];
            // The message tells which source the track was looked for in: the music archive when
            // it opened, else the Ogg files.
            if (game->catalogue.music_opened) {
              std::snprintf(where, sizeof where, "no entry M%02d in vl_bgm.vlm", track);
            } else {
              std::snprintf(where, sizeof where, "no vl_bgm.vlm, and no BGM%02d.OGG in vl_bgm/",
                            track);
            }
            add(line0, FindingLevel::kError,
                "music track " + std::to_string(track) + " not found (" + where + ")");
          }
          break;
        }
        default:
          break;
      }
    }
  }

  // Displayed text that the string table gives another letter case: the
  // compiler keeps one string for texts equal but for ASCII letter case,
  // the first one stored, so "Hero" after "@SPR hero" is shown as "HERO".
  void checkStringPool(const CompiledScript& s) {
    // Walks the records like checkRecords. first_use keeps the first line that used each string
    // index by any opcode; only text, speaker and option records are compared with their source on
    // later uses.
    const std::vector<std::uint8_t>& code = s.code;
    std::map<std::uint32_t, int> first_use;  // string -> 0-based line
    for (std::size_t at = 0; at + 4 <= code.size();) {
      const int line0 = static_cast<std::int16_t>(code[at] | (code[at + 1] << 8));
      const std::size_t length = code[at + 2];
      if (length == 0) break;
      const auto opcode = static_cast<Opcode>(code[at + 3]);
      RecordReader r{code, at + 4, std::min(code.size(), at + 3 + length)};
      at += 3 + length;
      std::vector<std::uint32_t> used;
      bool shown = false;
      switch (opcode) {
        case Opcode::kText:
        case Opcode::kSpeaker:
        case Opcode::kOption:
          used.push_back(r.u16());
          shown = true;
          break;
        case Opcode::kSpr: {
          r.u8();
          const std::uint32_t n = r.u8();
          for (std::uint32_t k = 0; k < n; ++k) used.push_back(r.u16());
          break;
        }
        case Opcode::kFace:
        case Opcode::kOverlay:
        case Opcode::kBg:
        case Opcode::kBgKeep:
          r.u8();
          used.push_back(r.u16());
          break;
        case Opcode::kObjLoad:
          r.u16();
          used.push_back(r.u16());
          break;
        default:
          break;
      }
      for (std::uint32_t index : used) {
        if (index >= s.strings.size()) continue;
        // `fresh` means this is the first use, which by definition shows its own spelling.
        auto [it, fresh] = first_use.emplace(index, line0);
        if (fresh || !shown || line0 < 0 || static_cast<std::size_t>(line0) >= lines->size()) {
          continue;
        }
        const std::string& text = s.strings[index];
        const std::string& source = (*lines)[static_cast<std::size_t>(line0)];
        // Texts found as written in their source line are fine.
        if (text.empty() || source.find(text) != std::string::npos) continue;
        if (upperCp932(source).find(upperCp932(text)) == std::string::npos) continue;
        add(line0, FindingLevel::kWarning,
            "this text is shown as '" + toUtf8(text) + "': line " + std::to_string(it->second + 1) +
                " stored that spelling first, and texts that differ only in letter case share "
                "it");
      }
    }
  }

  // The pictures of every group of a rule list ("_sprset", "_bgset").
  void checkGroupPictures(const std::vector<std::string>& lines) {
    // `group` is the last '#' line seen, used in the message; lines before the header are skipped.
    std::string group;
    bool in_rules = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!in_rules) {
        // Only an exact header line starts the rules; it stays on for the rest of the file.
        in_rules = lines[i] == "#RULE_SPR" || lines[i] == "#RULE_BG";
        continue;
      }
      const std::string rule = normaliseRuleLine(lines[i]);
      if (rule.empty()) continue;
      if (rule[0] == '#') {
        group = trim(rule);
        continue;
      }
      const std::string name = partName(rule);
      // Solid colour parts (S and three characters) need no picture.
      if (name.empty() || colourName(name, 4)) continue;
      if (!pictureInArchives(*game, name)) {
        add(static_cast<int>(i), FindingLevel::kError,
            "picture '" + toUtf8(name) + "' of group '" + toUtf8(group) +
                "' not found in the picture archives");
      }
    }
  }

  // Pages of message text against the window's grid: the lines of a page
  // run on into each other and wrap at the last column; what falls below
  // the last row is never shown.
  void checkPageFit(const std::vector<std::string>& lines, int columns, int rows) {
    // `col` counts half-width units, so a row holds 2 x columns of them and a double-byte
    // character takes 2.
    int col = 0;
    int row = 0;
    bool page_open = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string text = lines[i];
      std::size_t s = 0;
      while (s < text.size() && isBlank(text[s])) ++s;
      text.erase(0, s);
      // A line of a single '\' ends the page even though it is not message text itself.
      if (startsWith(text, "\\") && text.size() == 1) page_open = false;
      if (!isMessageText(text)) continue;
      // A message line after a closed page starts a new page at the top left.
      if (!page_open) {
        col = 0;
        row = 0;
        page_open = true;
      }
      // A trailing '\' (or the full-width yen) runs the page on.
      bool runs_on = false;
      if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\x81\x8F") == 0) {
        text.resize(text.size() - 2);
        runs_on = true;
      } else if (!text.empty() && text.back() == '\\' &&
                 (text.size() < 2 || charLength(text, text.size() - 2) != 2)) {
        // Reached only when the '\' is not the second byte of a double-byte character, which the
        // charLength test on the byte before rules out.
        text.pop_back();
        runs_on = true;
      }
      for (std::size_t at = 0; at < text.size(); at += charLength(text, at)) {
        const int w = halfColumns(text, at);
        // A row wraps before a character that would start past the last column. With 20 columns
        // and 3 rows, a line of 61 double-byte characters fills rows 0 to 2, and the 61st
        // character moves to row 3 and is reported.
        if (col >= 2 * columns) {
          col = 0;
          ++row;
        }
        if (row >= rows) {
          add(static_cast<int>(i), FindingLevel::kError,
              "the page does not fit the message window (" + std::to_string(columns) +
                  " columns x " + std::to_string(rows) + " rows): '" + toUtf8(text.substr(at)) +
                  "' is not shown");
          // The counters stay at the bottom corner, so every later line of the same page is
          // reported as well.
          col = 2 * columns;
          row = rows;
          break;
        }
        col += w;
      }
      // Without a run-on mark the next message line starts a new page.
      if (!runs_on) page_open = false;
    }
  }

  // A width or height of 0 or less accepts any size; a missing picture is reported only when
  // `needed`. Findings here have line -1 and so no line number.
  void checkSystemPicture(const std::string& name, const std::string& what, int w, int h,
                          bool needed) {
    std::optional<std::pair<int, int>> size = pictureSize(*game, name);
    if (!size) {
      if (needed)
        add(-1, FindingLevel::kWarning,
            "system picture '" + name + "' (" + what + ") not found in the picture archives");
      return;
    }
    if ((w > 0 && size->first != w) || (h > 0 && size->second != h)) {
      add(-1, FindingLevel::kWarning,
          "system picture '" + name + "' (" + what + ") is " + std::to_string(size->first) + "x" +
              std::to_string(size->second) + "; the configuration expects " +
              (w > 0 ? std::to_string(w) : std::string("any width")) + "x" +
              (h > 0 ? std::to_string(h) : std::string("any height")));
    }
  }

  // Choice texts against their plate: the text is centred in cells of
  // half the glyph cell (font size + 16) a byte; a text wider than the
  // plate is not drawn at all, and one whose last characters would reach
  // the plate's edge is cut.
  void checkChoiceWidths(const EngineConfig& c) {
    // Stays 500 both when the game has no picture archives and when "sys_sel" is absent.
    int plate_w = 500;  // the plate built when "sys_sel" is missing
    if (game->pictures_present) {
      if (std::optional<std::pair<int, int>> size = pictureSize(*game, "sys_sel")) {
        plate_w = size->first;
      }
    }
    // Each byte takes half of cw: at font size 16, cw is 32, and a 10-byte text is 160 pixels
    // wide.
    const long cw = c.font_size + 16;
    for (const Option& o : options) {
      const std::string& text = o.text;
      const long total = static_cast<long>(text.size()) * cw / 2;
      // A text fits a plate of width w when it is not wider than w and, before each character
      // after the first, the centred start x plus the width so far plus one more double-byte cell
      // stays left of w.
      auto fits = [&](long w) {
        if (total > w) return false;
        const long x = (w - total) / 2;
        long n = 0;
        for (std::size_t i = 0; i < text.size();) {
          const std::size_t len = charLength(text, i);
          n += len == 2 ? 2 : 1;
          i += len;
          // At font size 16, 10 single-byte bytes on a 180-pixel plate give x = 10; after 9 bytes
          // 10 + 32 x 11 / 2 = 186 reaches 180, so the end is cut.
          if (i < text.size() && x + cw * (n + 2) / 2 >= w) return false;
        }
        return true;
      };
      if (fits(plate_w)) continue;
      // The search grows one pixel at a time from the larger of the text width and the plate; the
      // example above needs 193 pixels, where x = 16 and 16 + 176 = 192 stays under the width.
      long need = std::max<long>(total, plate_w);
      while (!fits(need)) ++need;
      // add takes the file and source from these fields, so they are pointed at the option's own
      // script.
      file = o.file;
      lines = o.lines;
      add(o.line0, FindingLevel::kError,
          "choice text '" + toUtf8(text) + "' needs a plate " + std::to_string(need) +
              " pixels wide, but 'sys_sel' is " + std::to_string(plate_w) + " at font size " +
              std::to_string(c.font_size) + " (" +
              (total > plate_w ? "the plate shows no text" : "its end is cut off") + ")");
    }
  }

  // The questions and notices of the confirmation panel against its width:
  // a line of L bytes takes L x font size / 2 pixels, centred.
  void checkPanelTexts(const EngineConfig& c) {
    // Only the width is checked, and only when "sys_panel" exists.
    std::optional<std::pair<int, int>> panel = pictureSize(*game, "sys_panel");
    if (!panel) return;
    static constexpr std::array<std::string_view, 10> kPanelTexts = {
        "名前を変更しますか？",    "ゲームを終了しますか？", "タイトルへ戻りますか？",
        "上書きしますか？",        "削除しますか？",         "セーブしました",
        "ロードしますか？",        "回想を終了しますか？",   "上書きコピーしますか？",
        "通常セーブ不可ページです"};
    for (std::string_view text : kPanelTexts) {
      // The byte count is taken after conversion to code page 932, so each of these Japanese
      // characters counts 2: 22 bytes at font size 20 need 220 pixels.
      const long need = static_cast<long>(utf8ToCp932Lossy(text).size()) * c.font_size / 2;
      if (need <= panel->first) continue;
      add(-1, FindingLevel::kWarning,
          "the panel text '" + std::string(text) + "' needs " + std::to_string(need) +
              " pixels at font size " + std::to_string(c.font_size) + ", but 'sys_panel' is " +
              std::to_string(panel->first) + " wide");
    }
  }

  // The pictures the engine draws its own screens with, at the sizes the
  // configuration lays them out at.
  void checkSystemPictures(const EngineConfig& c) {
    // Window style 1 uses the second layout; every other value uses the first.
    const WindowLayout& w = c.window_style == 1 ? c.window_b : c.window_a;
    checkSystemPicture("sys_tw", "message window", w.windowWidth, w.windowHeight, true);
    // A window, name plate or choice plate that is missing or of another
    // size is built from the cells of "win_parts".
    auto fits = [&](const char* name, int width, int height) {
      std::optional<std::pair<int, int>> size = pictureSize(*game, name);
      return size && (width <= 0 || size->first == width) &&
             (height <= 0 || size->second == height);
    };
    // Any of the three pictures missing or sized otherwise means a plate is built, and then
    // "win_parts" is required; the name plate counts only when names are shown on a plate.
    const bool plate_built =
        !fits("sys_tw", w.windowWidth, w.windowHeight) || !fits("sys_sel", 0, 0) ||
        (c.name_plate.nameWithoutPlate == 0 &&
         !fits("sys_np", c.name_plate.namePlateWidth, c.name_plate.namePlateHeight));
    if (plate_built) {
      checkSystemPicture("win_parts", "3 x 3 cells the missing plates are built from", 0, 0, true);
    }
    if (c.name_plate.nameWithoutPlate == 0) {
      checkSystemPicture("sys_np", "name plate", c.name_plate.namePlateWidth,
                         c.name_plate.namePlateHeight, true);
    }
    if (c.click_wait.clickWaitCells > 0) {
      checkSystemPicture("sys_clickw", "click-wait icon", 0, 0, true);
      std::optional<std::pair<int, int>> size = pictureSize(*game, "sys_clickw");
      // A 100-pixel strip with 3 cells is reported, since 100 is not a multiple of 3.
      if (size && size->first % c.click_wait.clickWaitCells != 0) {
        add(-1, FindingLevel::kWarning,
            "system picture 'sys_clickw' is " + std::to_string(size->first) +
                " pixels wide, not a whole number of its " +
                std::to_string(c.click_wait.clickWaitCells) + " cells");
      }
    }
    checkSystemPicture("sys_sel", "choice plate (built as 500x40 when missing)", 0, 0, true);
    if (std::optional<std::pair<int, int>> plate = pictureSize(*game, "sys_sel")) {
      // Not needed, so only a lit plate of another size than "sys_sel" is reported.
      checkSystemPicture("sys_sel2", "lit choice plate", plate->first, plate->second, false);
    }
    for (int n = 1; n <= 16; ++n) {
      char name[16];
      // Gives names such as "SYS_QB03A"; byte 8 is the final letter, which the loop below swaps
      // for 'B' and 'C' so the lit and pressed pictures are checked against the size of the 'A'
      // one. A button with no 'A' picture is skipped.
      std::snprintf(name, sizeof name, "SYS_QB%02dA", n);
      std::optional<std::pair<int, int>> button = pictureSize(*game, name);
      if (!button) continue;  // no button n
      for (char state : {'B', 'C'}) {
        name[8] = state;
        checkSystemPicture(name, state == 'B' ? "lit quick button" : "pressed quick button",
                           button->first, button->second, true);
      }
    }
    checkSystemPicture("sys_panel", "confirmation panel", 0, 0, true);
    checkPanelTexts(c);
    for (const char* button : {"sys_panel_y1", "sys_panel_y2", "sys_panel_n1", "sys_panel_n2",
                               "sys_panel_o1", "sys_panel_o2"}) {
      checkSystemPicture(button, "panel button", 0, 0, true);
    }
    for (const char* screen : {"sys_cfg1", "sys_cfg2"}) {
      checkSystemPicture(screen, "configuration screen", c.screen_width, c.screen_height, true);
    }
    checkSystemPicture("sys_cfg3", "configuration slider knob", 0, 0, true);
    for (const char* screen : {"sys_sv1", "sys_sv2", "sys_ld1", "sys_ld2"}) {
      checkSystemPicture(screen, "save and load screen", c.screen_width, c.screen_height, true);
    }
    for (const char* frame : {"sys_sv3", "sys_sv4"}) {
      checkSystemPicture(frame, "save slot frame", c.save_screen.save_slot_w,
                         c.save_screen.save_slot_h, true);
    }
    checkSystemPicture("sys_bl_base", "backlog", c.screen_width, c.screen_height, true);
  }

  // Unreadable scripts and _DEF are skipped; rule scripts only get their group pictures checked,
  // and only _SPRSET and _BGSET, when the archives are present.
  void checkGame() {
    for (const std::string& p : game->problems) add(-1, FindingLevel::kWarning, p);
    for (std::size_t i = 0; i < list.names.size(); ++i) {
      // The definition script's lines are not a story.
      if (!facts[i].readable || list.names[i] == "_DEF") continue;
      setFile(i);
      if (facts[i].rule) {
        if (game->pictures_present && (list.names[i] == "_SPRSET" || list.names[i] == "_BGSET")) {
          checkGroupPictures(facts[i].lines);
        }
        continue;
      }
      checkRecords(facts[i].compiled);
      if (game->config) {
        auto [columns, rows] = textGrid(*game->config);
        // Page fit is checked only when the configuration gives a positive text grid.
        if (columns > 0 && rows > 0) checkPageFit(facts[i].lines, columns, rows);
      }
    }
    if (game->config) checkChoiceWidths(*game->config);
    if (game->config && game->pictures_present) {
      // System picture findings are filed under the configuration file's path, with no source
      // lines to quote.
      file = joinGamePath("_CONFIG.VLM");
      lines = nullptr;
      checkSystemPictures(*game->config);
    }
  }

  std::string joinGamePath(const std::string& name) const {
    const std::string& dir = game->catalogue.game_dir;
    // "game" and "_CONFIG.VLM" give "game/_CONFIG.VLM"; a directory already ending in '/' gets no
    // second slash.
    return dir.empty() ? name : dir + (dir.back() == '/' ? "" : "/") + name;
  }

  // A finding at a 0-based line (-1: the whole file) of the current file;
  // `column` is 1-based, 0 for the line's first non-blank character.
  void add(int line0, FindingLevel level, std::string message, int column = 0) {
    // The line is stored 1-based, so -1 becomes 0, which formatFinding prints without a line or
    // column.
    CheckFinding f{file, line0 + 1, 0, level, std::move(message), {}};
    if (line0 >= 0) {
      f.column = column > 0 ? column : 1;
      // Without source lines, or for a line beyond them, the column stays 1 unless one was given,
      // and no source is quoted.
      if (lines != nullptr && static_cast<std::size_t>(line0) < lines->size()) {
        const std::string& l = (*lines)[static_cast<std::size_t>(line0)];
        f.source = toUtf8(l);
        if (column == 0) {
          std::size_t at = 0;
          while (at < l.size() && isBlank(l[at])) ++at;
          f.column = columnOf(l, at);
        }
      }
    }
    report.findings.push_back(std::move(f));
    (level == FindingLevel::kError ? report.errors : report.warnings) += 1;
  }

  // Must be called before checking a script so its findings carry its path and source lines.
  void setFile(std::size_t i) {
    file = list.paths[i];
    lines = &facts[i].lines;
  }

  // Callers pass upper-cased text, since expressionProblem accepts only upper-case variable
  // letters and hexadecimal digits.
  void checkExpression(int line0, std::string_view expr, std::string_view where) {
    std::string problem = expressionProblem(expr);
    if (!problem.empty()) {
      add(line0, FindingLevel::kError,
          "malformed expression '" + toUtf8(trim(expr)) + "' in " + std::string(where) + ": " +
              problem);
    }
  }

  // Returns true when an undefined name was reported.
  bool checkNames(int line0, std::string_view text, bool may_be_group) {
    // A '#' name left after applyDefinitions was never defined. Callers skip the expression check
    // when this reports, so one undefined name gives one error rather than also an "unexpected
    // character".
    bool found = false;
    for (const std::string& name : hashNames(text)) {
      if (may_be_group && groups.count(upperCp932(name))) continue;
      found = true;
      add(line0, FindingLevel::kError,
          "undefined name '" + toUtf8(name) + "'" +
              (may_be_group ? " (neither a definition nor a picture group)" : ""));
    }
    return found;
  }

  // With `label_only` (GO) the target is a label of the current script; otherwise it is "SCRIPT"
  // or "SCRIPT:LABEL", and an empty label only checks the script.
  void checkTarget(int line0, const std::string& target, bool label_only) {
    std::string up = upperCp932(trim(target));
    std::string name = script;
    std::string label = up;
    if (!label_only) {
      std::size_t colon = up.find(':');
      name = up.substr(0, colon);
      label = colon == std::string::npos ? std::string() : up.substr(colon + 1);
      std::optional<std::size_t> index = findScript(list, name);
      if (!index) {
        add(line0, FindingLevel::kError,
            "script '" + toUtf8(name) + "' not found" + didYouMean(name, list.names));
        return;
      }
      if (label.empty()) return;
      const ScriptFacts& f = facts[*index];
      // Labels of an unreadable script are not checked.
      if (f.readable && !f.labels.count(label)) {
        add(line0, FindingLevel::kError,
            "label '" + toUtf8(label) + "' not found in script '" + toUtf8(name) + "'" +
                didYouMean(label, {f.labels.begin(), f.labels.end()}));
      }
      return;
    }
    // When the current script is not in the list, a GO label is not checked.
    std::optional<std::size_t> index = findScript(list, name);
    if (index && !facts[*index].labels.count(label)) {
      const std::set<std::string>& labels = facts[*index].labels;
      add(line0, FindingLevel::kError,
          "label '" + toUtf8(label) + "' not found" +
              didYouMean(label, {labels.begin(), labels.end()}));
    }
  }

  // The number and kind of a command's parameters.
  void checkParameters(int line0, const CommandRow& row, std::string_view params) {
    // Leading blanks are skipped so the split sees the first parameter at once. "@SHAKE 1,2"
    // splits into 2 parameters and is reported as taking 3 parameters, not 2, with its usage line.
    const ParameterRule* rule = parameterRule(row.keyword);
    if (rule == nullptr) return;
    std::size_t p = 0;
    while (p < params.size() && params[p] == ' ') ++p;
    const std::vector<std::string> ps = splitParameters(params.substr(p));
    const int n = static_cast<int>(ps.size());
    const std::string name = "'@" + trim(row.keyword) + "'";
    if (n < rule->least || n > rule->most) {
      std::string takes = rule->most == 0             ? "no parameters"
                          : rule->least == rule->most ? plural(rule->most, "parameter")
                                                      : std::to_string(rule->least) + " to " +
                                                            plural(rule->most, "parameter");
      std::string message = name + " takes " + takes;
      if (rule->most == 0) {
        message += "; '" + toUtf8(trim(params)) + "' would be ignored";
      } else {
        message += ", not " + std::to_string(n) + " (" + usageOf(row.keyword) + ")";
      }
      add(line0, FindingLevel::kError, message);
      return;
    }
    for (int i = 0; i < n && !rule->kinds.empty(); ++i) {
      // Past the last listed kind, the last kind repeats.
      const char kind =
          rule->kinds[std::min<std::size_t>(static_cast<std::size_t>(i), rule->kinds.size() - 1)];
      const std::string value = trim(ps[static_cast<std::size_t>(i)]);
      // A '#' value is left to checkNames.
      if (!value.empty() && value[0] == '#') continue;  // an undefined name, reported apart
      std::string problem;
      if (kind == 'N' && !looksLikeNumber(value)) problem = "must be a number";
      if (kind == 'V' && !looksLikeVariable(value)) problem = "must be a variable such as V12";
      // An empty name is an error only for a required parameter; an empty number or variable is
      // accepted as 0.
      if (kind == 'S' && value.empty() && i < rule->least) problem = "is empty";
      if (problem.empty()) continue;
      add(line0, FindingLevel::kError,
          "parameter " + std::to_string(i + 1) + " of " + name + " " + problem +
              (value.empty() ? std::string() : ", not '" + toUtf8(value) + "'") + " (" +
              usageOf(row.keyword) + ")");
    }
  }

  // A command line's text after '@' or '*', definitions applied.
  void checkCommand(int line0, const std::string& rest) {
    // The upper-cased copy is used for matching and parameters, while nested commands and jump
    // targets are taken from `cmd` at the same byte offsets found in `up`.
    std::string cmd = removeTabs(rest);
    cutComments(cmd, 0);
    std::string up = upperCp932(cmd);
    // SELECT has its options checked; the other menus end the check here.
    for (std::string_view menu : kMenuKeywords) {
      if (!startsWith(up, menu)) continue;
      if (menu == "SELECT") checkMenuOptions(line0);
      return;
    }
    const CommandRow* row = findCommand(up);
    if (!row) {
      add(line0, FindingLevel::kError, unknownCommandMessage(up));
      return;
    }
    // The parameters start right after the keyword, whose trailing blank is part of it.
    std::string params = up.substr(row->keyword.size());
    checkParameters(line0, *row, params);
    switch (row->layout) {
      case CommandLayout::kIf: {
        // An IF's condition runs to the first '@' or '!'. "IF V1=1@JMP A" checks "V1=1" as an
        // expression, then "JMP A" as a command of its own; after '!' comes an assignment.
        std::size_t end = params.find_first_of("@!");
        if (!checkNames(line0, params.substr(0, end), false)) {
          checkExpression(line0, params.substr(0, end), "IF");
        }
        if (end != std::string::npos && params[end] == '@') {
          checkCommand(line0, cmd.substr(row->keyword.size() + end + 1));
        } else if (end != std::string::npos && !checkNames(line0, params.substr(end + 1), false)) {
          checkExpression(line0, params.substr(end + 1), "assignment");
        }
        return;
      }
      case CommandLayout::kLoop:
        if (!trim(params).empty() && !checkNames(line0, params, false)) {
          checkExpression(line0, params, "LOOP");
        }
        return;
      default:
        break;
    }
    // A title or a web address may hold a '#' of its own.
    if (row->opcode != Opcode::kTitle && row->layout != CommandLayout::kTextAsWritten) {
      checkNames(line0, params, namesPictures(row->layout));
    }
    if (row->opcode == Opcode::kViewer) {
      // The view number is read with atoi, so a non-numeric parameter counts as view 0.
      viewer_uses.push_back({file, line0, std::atoi(trim(params).c_str()), lines});
    }
    if (row->opcode == Opcode::kGo) checkTarget(line0, cmd.substr(row->keyword.size()), true);
    if (row->opcode == Opcode::kJump || row->opcode == Opcode::kCall) {
      checkTarget(line0, cmd.substr(row->keyword.size()), false);
    }
  }

  // The options of the SELECT menu on line `menu0`: each needs lines of
  // its own, or picking it goes on after the menu as if nothing was chosen.
  void checkMenuOptions(int menu0) {
    // The menu's block may follow after blank lines; without a '{' nothing is checked here.
    const std::vector<std::string>& ls = *lines;
    std::size_t i = static_cast<std::size_t>(menu0) + 1;
    while (i < ls.size() && trim(removeTabs(ls[i])).empty()) ++i;
    // The compiler's own diagnostic covers a menu with no block.
    if (i >= ls.size() || trim(ls[i]).substr(0, 1) != "{") return;  // the compiler reports it
    int depth = 0;
    int option = -1;
    bool body = false;
    auto close = [&] {
      if (option >= 0 && !body) {
        std::string text = optionText(trim(ls[static_cast<std::size_t>(option)]).substr(1));
        add(option, FindingLevel::kError,
            "choice '" + toUtf8(trim(text)) +
                "' has no lines of its own: picking it goes on after the menu");
      }
    };
    for (; i < ls.size(); ++i) {
      const std::string t = trim(ls[i]);
      if (t.empty()) continue;
      if (t[0] == '{') {
        ++depth;
        // A nested block inside an option counts as its body.
        if (depth > 1) body = true;
        continue;
      }
      if (t[0] == '}') {
        if (--depth == 0) break;
        continue;
      }
      // Options are only lines at depth 1 starting with '<' or the double-byte option mark.
      if (depth == 1 && (t[0] == '<' || startsWith(t, "\x81\x9C"))) {
        close();
        option = static_cast<int>(i);
        body = false;
        // The text after the one-byte '<' or the two-byte mark, without the condition, is kept for
        // checkChoiceWidths.
        options.push_back(
            {file, static_cast<int>(i), optionText(t.substr(t[0] == '<' ? 1 : 2)), lines});
        continue;
      }
      // Any line that compiles to something gives the current option a body.
      if (runsSomething(t)) body = true;
    }
    // The last option is checked when the block closes or the lines run out.
    close();
  }

  void checkStoryLines(const std::vector<std::string>& lines) {
    // Local definitions start empty for each script and apply to the lines after them, in order,
    // after the globals.
    Definitions locals;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int line0 = static_cast<int>(i);
      std::string text = lines[i];
      applyDefinitions(text, globals, locals);
      std::size_t s = 0;
      while (s < text.size() && isBlank(text[s])) ++s;
      text.erase(0, s);
      // Cutting from byte 1 keeps the first character, so a comment line still starts with ';' or
      // '/' and falls to the default case.
      if (text.size() > 1) cutComments(text, 1);
      if (text.empty()) continue;
      std::string rest = text.substr(1);
      switch (text[0]) {
        case '#': {
          // A local definition is the text before the first tab (its '#' included) and the value
          // after it; a '#' line with no tab defines nothing.
          std::size_t tab = text.find('\t');
          if (tab != std::string::npos)
            locals.pairs.emplace_back(text.substr(0, tab), text.substr(tab + 1));
          break;
        }
        case '!':
          // The assignment is checked upper-cased, as expressionProblem expects.
          if (!checkNames(line0, rest, false))
            checkExpression(line0, upperCp932(rest), "assignment");
          break;
        case '<':
          // Only a parenthesised condition is checked; with no ')' the whole rest counts as the
          // condition.
          if (!rest.empty() && rest[0] == '(') {
            std::size_t close = rest.find(')');
            std::string cond =
                rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            if (!checkNames(line0, cond, false)) {
              checkExpression(line0, upperCp932(cond), "option condition");
            }
          }
          break;
        case '@':
        case '*':
          checkCommand(line0, rest);
          break;
        default:
          break;
      }
    }
  }

  // The gallery definition "_VIEW", line by line, and the views the
  // VIEWER commands open.
  void checkViewer() {
    // The views come from _VIEW only when it could be read; each VIEWER use is then reported
    // against them.
    std::optional<std::size_t> index = findScript(list, "_VIEW");
    std::set<int> views;
    if (index && facts[*index].readable) {
      setFile(*index);
      views = checkViewDefinition(facts[*index].lines);
    }
    for (const ViewerUse& use : viewer_uses) {
      file = use.file;
      lines = use.lines;
      // Three cases in order: no _VIEW script, no view 0 in it, or no view of the requested
      // number.
      if (!index) {
        add(use.line0, FindingLevel::kError,
            "'@VIEWER' opens nothing: there is no gallery definition _VIEW.S "
            "(a #RULE_VIEWER rule script)");
      } else if (!views.count(0)) {
        add(use.line0, FindingLevel::kError,
            "'@VIEWER' opens nothing: _VIEW has no ':VIEW_0' section");
      } else if (!views.count(use.view)) {
        add(use.line0, FindingLevel::kError,
            "'@VIEWER " + std::to_string(use.view) + "' opens nothing: _VIEW has no ':VIEW_" +
                std::to_string(use.view) + "' section");
      }
    }
  }

  // Reports the malformed lines of a gallery definition; returns the views
  // it defines.
  std::set<int> checkViewDefinition(const std::vector<std::string>& ls) {
    // Keys allowed in a view's header block besides numbered entries, tab buttons and page
    // buttons; unknown keys get a suggestion from this set.
    static const std::set<std::string> kHeaderKeys = {
        "TYPE", "GRA",  "PLATE", "PLATE2",  "SET",     "MUSIC",  "THM_SIZE",
        "NEXT", "PREV", "EXIT",  "CAPTION", "PER_NUM", "PER_POS"};
    std::set<int> views;
    // `view` is -1 before any section and after a malformed one; `blocks` counts the closed blocks
    // of the current view, the first being its header; `sets` is the SET value, -1 when none was
    // given.
    int view = -1;
    int view_line = -1;
    bool in_block = false;
    int blocks = 0;
    int sets = -1;
    auto endView = [&] {
      // View 0 holds only tab buttons, so neither it nor the "no view" state is checked here.
      if (view <= 0) return;
      // A view saying SET:2 whose header is followed by 3 set blocks has blocks = 4 and is
      // reported as having 3 set blocks.
      if (blocks == 0) {
        add(view_line, FindingLevel::kError,
            "view " + std::to_string(view) + " has no '{' '}' header block");
      } else if (sets >= 0 && blocks - 1 != sets) {
        add(view_line, FindingLevel::kError,
            "view " + std::to_string(view) + " says SET:" + std::to_string(sets) + " but has " +
                plural(blocks - 1, "set block"));
      }
    };
    bool started = false;
    for (std::size_t i = 0; i < ls.size(); ++i) {
      const int line0 = static_cast<int>(i);
      if (!started) {
        // Lines are skipped until an exact "#RULE_VIEWER" line.
        started = ls[i] == "#RULE_VIEWER";
        continue;
      }
      const std::string rule = trim(normaliseRuleLine(ls[i]));
      if (rule.empty()) continue;
      if (startsWith(rule, ":VIEW_")) {
        // Bytes after ":VIEW_", so ":VIEW_12" gives "12".
        const std::string number = rule.substr(6);
        if (in_block) {
          add(line0, FindingLevel::kError,
              "'" + toUtf8(rule) + "' inside a block: a '}' is missing before it");
          in_block = false;
        }
        endView();
        if (number.empty() ||
            !std::all_of(number.begin(), number.end(), [](char c) { return isDigit(c); })) {
          add(line0, FindingLevel::kError,
              "section '" + toUtf8(rule) + "' must be ':VIEW_' and a number");
          // After a malformed section, blocks are reported as before any ':VIEW_n' line until a
          // valid one follows.
          view = -1;
          continue;
        }
        view = std::atoi(number.c_str());
        view_line = line0;
        views.insert(view);
        blocks = 0;
        sets = -1;
        continue;
      }
      if (rule == "{") {
        if (in_block)
          add(line0, FindingLevel::kError, "'{' inside a block: a '}' is missing before it");
        if (view < 0) add(line0, FindingLevel::kError, "block before any ':VIEW_n' line");
        in_block = true;
        continue;
      }
      if (rule == "}") {
        if (!in_block) {
          add(line0, FindingLevel::kError, "'}' without its '{'");
        } else {
          // Only a block that was opened counts, so a stray '}' does not add to the set blocks.
          ++blocks;
        }
        in_block = false;
        continue;
      }
      if (!in_block) {
        add(line0, FindingLevel::kError,
            "'" + toUtf8(rule) +
                "' outside a '{' '}' block (lines of a view are KEY:VALUE "
                "inside blocks)");
        continue;
      }
      const std::size_t colon = rule.find(':');
      if (colon == std::string::npos) {
        add(line0, FindingLevel::kError, "'" + toUtf8(rule) + "' is not KEY:VALUE");
        continue;
      }
      const std::string key = trim(rule.substr(0, colon));
      // A line with an empty key is accepted without further checks.
      if (key.empty()) continue;  // skipped by the viewer
      const std::vector<std::string> fields = splitParameters(rule.substr(colon + 1));
      const bool numbered = std::all_of(key.begin(), key.end(), [](char c) { return isDigit(c); });
      // A tab button is M and one digit; a page button is P and one or two digits.
      const bool tab = key.size() == 2 && key[0] == 'M' && isDigit(key[1]);
      const bool page = key.size() >= 2 && key.size() <= 3 && key[0] == 'P' &&
                        std::all_of(key.begin() + 1, key.end(), [](char c) { return isDigit(c); });
      auto need = [&](std::size_t n, const char* what) {
        if (fields.size() >= n) return;
        add(line0, FindingLevel::kError,
            "'" + toUtf8(key) + "' needs " + std::to_string(n) + " fields (" + what + "), not " +
                std::to_string(fields.size()));
      };
      // In view 0 every key must be a tab button with four fields.
      if (view == 0) {
        if (!tab) {
          add(line0, FindingLevel::kError,
              "':VIEW_0' holds only tab buttons M0 ... M9, not '" + toUtf8(key) + "'");
        } else {
          need(4, "x1,y1,x2,y2");
        }
        continue;
      }
      // Once the header block has closed, every further block is a set block, and its field counts
      // are not checked.
      if (blocks > 0) {  // a set block: GRA and numbered entries
        if (key != "GRA" && !numbered) {
          add(line0, FindingLevel::kError,
              "a set block holds GRA and numbered entries, not '" + toUtf8(key) + "'");
        }
        continue;
      }
      if (numbered) {
        const int entry = std::atoi(key.c_str());
        // Entry numbers outside 1 ... 50 are reported, and the entry still needs two fields.
        if (entry < 1 || entry > 50) {
          add(line0, FindingLevel::kError, "entry number " + key + " is outside 1 ... 50");
        }
        need(2, "x,y");
      } else if (tab || page || key == "NEXT" || key == "PREV" || key == "EXIT") {
        need(4, "x1,y1,x2,y2");
      } else if (key == "THM_SIZE" || key == "PER_POS" || key == "CAPTION") {
        need(2, key == "THM_SIZE" ? "w,h" : "x,y");
      } else if (key == "SET") {
        // "SET:" with no value counts as 0 sets.
        sets = fields.empty() ? 0 : std::atoi(trim(fields[0]).c_str());
      } else if (!kHeaderKeys.count(key)) {
        add(line0, FindingLevel::kError,
            "unknown key '" + toUtf8(key) + "' in the header block of view " +
                std::to_string(view) + didYouMean(key, {kHeaderKeys.begin(), kHeaderKeys.end()}));
      }
    }
    // An unclosed block at the end is reported on the last line.
    if (in_block)
      add(static_cast<int>(ls.size()) - 1, FindingLevel::kError, "the last block has no '}'");
    endView();
    return views;
  }

  void checkDefinitionScript(const std::vector<std::string>& lines) {
    // Starts at index 1, so the first line is never checked.
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      if (l.empty() || l[0] != '#' || l.find('\t') != std::string::npos) continue;
      std::size_t blank = l.find(' ');
      // A '#' line with neither a tab nor a blank is taken as a comment.
      if (blank == std::string::npos) continue;  // a comment
      add(static_cast<int>(i), FindingLevel::kError,
          "definition '" + toUtf8(l) +
              "' separates its name from its value with a blank; use a "
              "tab (this line defines nothing)");
    }
  }

  // The steps are ordered: the globals must be read from _DEF before compiling; the labels of
  // every script must be collected before any story line is checked, since targets may point
  // anywhere; and the groups must be known before checkCommand and checkRecords test names against
  // them.
  void run(SourceEncoding encoding) {
    const std::size_t n = list.names.size();
    facts.resize(n);
    // Reading and compiling take most of the time and need nothing from
    // each other: two threads do them, the findings are added afterwards in
    // list order.
    std::vector<std::optional<std::vector<std::string>>> read(n);
    // Each thread writes only its own index of `read` and `issues`, so the threads share nothing
    // else.
    std::vector<std::vector<SourceIssue>> issues(n);
    inParallel(
        n, [&](std::size_t i) { read[i] = readScriptSource(list.paths[i], encoding, issues[i]); });
    for (std::size_t i = 0; i < n; ++i) {
      setFile(i);
      if (!read[i]) {
        add(-1, FindingLevel::kError, "cannot read the file");
        continue;
      }
      ScriptFacts& f = facts[i];
      f.lines = std::move(*read[i]);
      for (const SourceIssue& issue : issues[i]) {
        // Issues are reported at column 1 or later, never at the first non-blank character.
        add(issue.line, FindingLevel::kError, issue.message, std::max(issue.column, 1));
      }
      f.readable = true;
      // A rule script is one whose first line starts with "#RULE"; its lines are data, not story.
      f.rule = !f.lines.empty() && startsWith(f.lines[0], "#RULE");
    }
    if (std::optional<std::size_t> def = findScript(list, "_DEF"); def && facts[*def].readable) {
      globals = readDefinitions(facts[*def].lines);
    }
    std::vector<CompileResult> compiled(n);
    inParallel(n, [&](std::size_t i) {
      // Unreadable scripts keep an empty CompileResult and are skipped below.
      if (facts[i].readable) compiled[i] = compileSource(facts[i].lines, globals, CompileOptions{});
    });
    for (std::size_t i = 0; i < n; ++i) {
      if (!facts[i].readable) continue;
      setFile(i);
      CompileResult& r = compiled[i];
      // Labels are stored upper-cased so checkTarget can match them regardless of case.
      for (const std::string& l : r.script.label_names) facts[i].labels.insert(upperCp932(l));
      facts[i].strings = r.script.strings;
      facts[i].compiled = std::move(r.script);
      // A '{' never closed is reported where it opens, not at the end.
      const std::vector<std::pair<int, std::size_t>> unclosed =
          facts[i].rule ? std::vector<std::pair<int, std::size_t>>{}
                        : unclosedBraces(facts[i].lines);
      for (const CompileDiagnostic& d : r.diagnostics) {
        // Unknown commands are reported by checkCommand with a suggestion instead.
        if (startsWith(d.text, "Syntax: ")) continue;  // reported with a suggestion below
        // When braces are left open, the unbalanced-block diagnostic at or after the last line is
        // dropped in favour of the reports at each opening '{'.
        if (!unclosed.empty() && startsWith(d.text, kTranslations[3].prefix) &&
            d.line + 1 >= static_cast<int>(facts[i].lines.size())) {
          continue;
        }
        add(d.line, FindingLevel::kError, translateDiagnostic(d.text));
      }
      // `at` is the byte offset of the '{', turned into a character column.
      for (const auto& [line0, at] : unclosed) {
        add(line0, FindingLevel::kError, "'{' is never closed",
            columnOf(facts[i].lines[static_cast<std::size_t>(line0)], at));
      }
      // Uses `lines`, which setFile above pointed at this script.
      if (!facts[i].rule) checkStringPool(facts[i].compiled);
    }
    for (std::string_view rules : {"_SPRSET", "_BGSET"}) {
      std::optional<std::size_t> index = findScript(list, rules);
      if (!index) continue;
      // Every '#' string of the group lists counts as a group, upper-cased; an unreadable list has
      // no strings.
      for (const std::string& s : facts[*index].strings) {
        if (!s.empty() && s[0] == '#') groups.insert(upperCp932(s));
      }
    }
    for (std::size_t i = 0; i < list.names.size(); ++i) {
      if (!facts[i].readable) continue;
      setFile(i);
      // Sets the script checkTarget uses for '@GO' labels.
      script = list.names[i];
      if (list.names[i] == "_DEF") checkDefinitionScript(facts[i].lines);
      if (!facts[i].rule) checkStoryLines(facts[i].lines);
    }
    // Runs after all story lines, when every VIEWER use is known.
    checkViewer();
    if (game != nullptr) checkGame();
    report.scripts = static_cast<int>(list.names.size());
    // Stable, so findings on the same file and line keep the order they were checked in; files
    // compare as plain strings.
    std::stable_sort(report.findings.begin(), report.findings.end(),
                     [](const CheckFinding& a, const CheckFinding& b) {
                       return a.file != b.file ? a.file < b.file : a.line < b.line;
                     });
  }
};

}  // namespace

std::string suggestCommand(std::string_view word) {
  std::string best;
  // Only keywords within distance 2 are offered, and a closer one replaces a farther one; ties
  // keep the first found.
  std::size_t best_distance = 3;
  auto consider = [&](std::string_view keyword) {
    std::string k = trim(keyword);
    std::size_t d = editDistance(word, k);
    // The distance must also be below the keyword's length, so "X" is not offered "GO", which
    // would need every character changed.
    if (d < best_distance && d < k.size()) {
      best_distance = d;
      best = k;
    }
  };
  for (const CommandRow& row : kCommandTable) consider(row.keyword);
  for (std::string_view menu : kMenuKeywords) consider(menu);
  return best;
}

// Names are compared upper-cased, but the candidate is returned in its own spelling.
std::string suggestName(std::string_view word, const std::vector<std::string>& candidates) {
  const std::string up = upperCp932(word);
  std::string best;
  // Under 4 bytes a name may differ by 1; longer names by up to 2.
  std::size_t best_distance = up.size() < 4 ? 2 : 3;
  for (const std::string& c : candidates) {
    if (c.empty()) continue;
    const std::string k = upperCp932(c);
    // A candidate equal to the word apart from letter case is not offered.
    if (k == up) continue;
    // Names far apart in length cannot be close.
    if ((k.size() > up.size() ? k.size() - up.size() : up.size() - k.size()) >= best_distance) {
      continue;
    }
    // "BG01" against "BG10" gives 2 and is offered; against "BG0123" the length differs by 2 and
    // is skipped before computing.
    const std::size_t d = editDistance(up, k);
    if (d < best_distance && d < k.size()) {
      best_distance = d;
      best = c;
    }
  }
  return best;
}

std::string unknownCommandMessage(std::string_view command) {
  std::size_t end = 0;
  while (end < command.size() && !isBlank(command[end])) end += charLength(command, end);
  // The command word runs to the first blank or the end, stepping by whole characters.
  std::string word(command.substr(0, end));
  // A keyword that takes parameters ends with a blank: "@BG" alone is none.
  for (const CommandRow& row : kCommandTable) {
    // "@BG" alone matches the keyword "BG " and is told to add its parameters after a blank, with
    // the usage line when the reference has one.
    if (row.keyword.size() == word.size() + 1 && row.keyword.back() == ' ' &&
        startsWith(row.keyword, word)) {
      std::string usage;
      for (const CommandHelp& h : commandHelp()) {
        if (h.keyword == row.keyword) usage = " (" + std::string(h.syntax) + ")";
      }
      return "'@" + toUtf8(word) + "' needs its parameters after a blank" + usage;
    }
  }
  // Otherwise the word is unknown; "JUMP" gets "did you mean '@JMP'?".
  std::string message = "unknown command '@" + toUtf8(word) + "'";
  std::string suggestion = suggestCommand(word);
  if (!suggestion.empty()) message += "; did you mean '@" + suggestion + "'?";
  return message;
}

std::string expressionProblem(std::string_view t) {
  // `last` tells what came before: nothing, a number or ']', a variable, an operator, or '['. An
  // operand is due after anything but a number or variable.
  enum class Last { kNothing, kOperand, kVariable, kOperator, kOpen };
  Last last = Last::kNothing;
  int depth = 0;
  std::string last_operator;
  const std::size_t n = t.size();
  for (std::size_t i = 0; i < n;) {
    const char c = t[i];
    if (isBlank(c)) {
      ++i;
      continue;
    }
    const bool want_operand = last != Last::kOperand && last != Last::kVariable;
    // A double-byte character is never part of an expression.
    if (charLength(t, i) == 2) return "unexpected character '" + toUtf8(t.substr(i, 2)) + "'";
    // A variable is one of these letters followed by at least one digit; "V" alone or "VX" fails.
    // Lower-case letters are unexpected characters.
    if (std::string_view("VBFEGDRSLQ").find(c) != std::string_view::npos) {
      if (!want_operand) return "two operands without an operator between them";
      ++i;
      if (i >= n || !isDigit(t[i])) return "variable '" + std::string(1, c) + "' has no number";
      while (i < n && isDigit(t[i])) ++i;
      last = Last::kVariable;
      continue;
    }
    // '$' starts a hexadecimal number whose digits are 0-9 and upper-case A-F only; "$1F" passes,
    // "$" alone fails.
    if (isDigit(c) || c == '$') {
      if (!want_operand) return "two operands without an operator between them";
      ++i;
      if (c == '$' && (i >= n || !(isDigit(t[i]) || (t[i] >= 'A' && t[i] <= 'F')))) {
        return "'$' has no hexadecimal digits";
      }
      while (i < n && (isDigit(t[i]) || (c == '$' && t[i] >= 'A' && t[i] <= 'F'))) ++i;
      last = Last::kOperand;
      continue;
    }
    // '[' may follow a variable, an operator or another '[', but not a number.
    if (c == '[') {
      if (last == Last::kOperand) return "'[' after a number";
      ++depth;
      last = Last::kOpen;
      ++i;
      continue;
    }
    if (c == ']') {
      if (want_operand) return "']' without an operand before it";
      // Depth going below zero means more ']' than '['.
      if (--depth < 0) return "']' without its '['";
      last = Last::kOperand;
      ++i;
      continue;
    }
    if (c == '(' || c == ')') return "'" + std::string(1, c) + "' cannot group; use '[' and ']'";
    std::size_t len = 0;
    // Two-character operators are tried first, so "<=" is not read as '<' then '='.
    for (std::string_view op : {"<>", ">=", "=>", "<=", "=<", "&&", "||"}) {
      if (t.substr(i, 2) == op) len = 2;
    }
    if (len == 0 && std::string_view("+-*/%=<>&|").find(c) != std::string_view::npos) len = 1;
    if (len == 0) return "unexpected character '" + toUtf8(t.substr(i, 1)) + "'";
    std::string op(t.substr(i, len));
    // A '-' where an operand is due negates it.
    if (want_operand && op != "-") return "operator '" + op + "' has no left-hand side";
    last_operator = op;
    last = Last::kOperator;
    i += len;
  }
  // "V1+" ends on an operator; "" or only blanks is empty; "[V1" leaves a '[' open. "-3" and
  // "[V1+2]*3" give no problem.
  if (last == Last::kOperator) return "operator '" + last_operator + "' has no right-hand side";
  if (last == Last::kNothing) return "empty expression";
  if (depth > 0) return "'[' without its ']'";
  return {};
}

CheckReport checkScripts(const ScriptList& list, SourceEncoding encoding,
                         const std::string& game_dir) {
  Checker checker(list);
  std::optional<GameAssets> game;
  // With no game folder, `game` stays null and checkGame is skipped; the assets live until run
  // returns, so the pointer stays valid.
  if (!game_dir.empty()) {
    game = openGameAssets(game_dir);
    checker.game = &*game;
  }
  checker.run(encoding);
  return std::move(checker.report);
}

std::string formatFinding(const CheckFinding& f) {
  // Findings about the whole game (a system picture) have no line.
  std::string out = f.file;
  // A line of 0, used for whole-file findings, prints "file: level: message" with no position.
  if (f.line > 0) out += ":" + std::to_string(f.line) + ":" + std::to_string(f.column);
  out += std::string(": ") + (f.level == FindingLevel::kError ? "error" : "warning") + ": " +
         f.message;
  if (f.line > 0 && !f.source.empty()) {
    std::string number = std::to_string(f.line);
    out += "\n" + std::string(number.size() < 5 ? 5 - number.size() : 0, ' ') + number + " | " +
           f.source;
  }
  return out;
}

}  // namespace velm
