// The compiled form of a script as the compiler and the disassembler see it:
// expression tokens, variable codes and the command table (keyword, opcode
// and operand layout of every command). The opcodes and block kinds, shared
// with the interpreter, are in script/opcodes.h.
//
// Line record: s16 line, u8 length (opcode included), u8 opcode, operands.
// The next record begins at the record's offset + 3 + length. Multi-byte
// operands are little-endian; variable codes inside expressions are
// big-endian so that their first byte is below the first token byte 0xEB.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "script/opcodes.h"

namespace velm {

// ---- Expression tokens -----------------------------------------------------

// A first byte below kTokenByte is the high byte of a big-endian variable code.
inline constexpr std::uint8_t kTokenByte = 0xEB;    // literal 0..255, 1 more byte
inline constexpr std::uint8_t kTokenShort = 0xEC;   // literal, s16 little-endian
inline constexpr std::uint8_t kTokenLong = 0xED;    // literal, s32 little-endian
inline constexpr std::uint8_t kTokenAdd = 0xEE;     // '+'
inline constexpr std::uint8_t kTokenSub = 0xEF;     // '-'
inline constexpr std::uint8_t kTokenMul = 0xF0;     // '*'
inline constexpr std::uint8_t kTokenDiv = 0xF1;     // '/'
inline constexpr std::uint8_t kTokenBitAnd = 0xF2;  // evaluated, never written
inline constexpr std::uint8_t kTokenBitOr = 0xF3;   // evaluated, never written
inline constexpr std::uint8_t kTokenMod = 0xF4;     // '%'
inline constexpr std::uint8_t kTokenEq = 0xF5;      // '=' (also the assignment)
inline constexpr std::uint8_t kTokenNe = 0xF6;      // "<>"
inline constexpr std::uint8_t kTokenGt = 0xF7;      // '>'
inline constexpr std::uint8_t kTokenGe = 0xF8;      // ">=" or "=>"
inline constexpr std::uint8_t kTokenLt = 0xF9;      // '<'
inline constexpr std::uint8_t kTokenLe = 0xFA;      // "<=" or "=<"
inline constexpr std::uint8_t kTokenAnd = 0xFB;     // '&' or "&&"
inline constexpr std::uint8_t kTokenOr = 0xFC;      // '|' or "||"
inline constexpr std::uint8_t kTokenOpen = 0xFD;    // '['
inline constexpr std::uint8_t kTokenClose = 0xFE;   // ']'
inline constexpr std::uint8_t kTokenEnd = 0xFF;     // end of expression

// The expression the compiler supplies when no condition is written: V0 = V0.
inline constexpr std::array<std::uint8_t, 6> kAlwaysTrueExpression = {0x00, 0x00, kTokenEq,
                                                                      0x00, 0x00, kTokenEnd};

// ---- Variable codes --------------------------------------------------------

struct VariableBank {
  char letter;
  std::uint16_t base;      // code of element 0
  std::uint16_t accepted;  // script numbers 0 .. accepted-1 pass the compiler's test
};

// Banks in the order of their codes. L has 1000 elements, but scripts may
// name only L0..L99 in expressions.
inline constexpr std::array<VariableBank, 9> kVariableBanks = {{
    {'V', 0, 10000},
    {'B', 10000, 30000},
    {'F', 40000, 10000},
    {'E', 50000, 1000},
    {'D', 51000, 1000},
    {'R', 52000, 1000},
    {'S', 53000, 1000},
    {'L', 54000, 100},
    {'G', 55000, 100},
}};

// Command operands: 55100 + n is the constant n. Inside expressions the same
// codes are the random operand Q: Qn gives 0 .. n-1 for n = 1 .. kRandomMax,
// so the codes 55101 .. 57000 are random operands and the reader of
// expressions must accept all of them.
inline constexpr std::uint16_t kConstantBase = 55100;
inline constexpr int kRandomMax = 1900;
// No variable: an empty or unreadable variable parameter.
inline constexpr std::uint16_t kNoVariable = 0xFFFF;
// Written in an expression for a variable number outside its bank. No bank
// and no random operand holds this code, so reading it gives the run-time
// out-of-range report and 0, and writing it changes nothing. Its first byte
// stays below kTokenByte, so the token stream remains aligned.
inline constexpr std::uint16_t kInvalidVariableCode = 0xEAFF;
// String operand "none".
inline constexpr std::uint16_t kNoString = 0xFFFF;

// ---- Command table ---------------------------------------------------------

// How a command's parameters become operands (the command compiler has one
// routine per layout).
enum class CommandLayout : std::uint8_t {
  kNone,           // no operands
  kPicture,        // transition (p1, default 1), string (p0, appended); p0 required
  kSprites,        // transition, u8 n, n x string (up to five parameters)
  kTransition,     // transition (p0, default 1)
  kTextAppended,   // string (whole text, appended)
  kTextStored,     // string (whole text, stored; empty none)
  kTextAsWritten,  // string (whole text as written, stored; empty none)
  kS16,            // s16 (p0)
  kU8,             // u8 (p0)
  kU8Text,         // u8 (the whole text read as a number)
  kIf,             // expression, then an inline statement
  kLoop,           // expression (always-true when empty)
  kShake,          // u8 p0, s16 p1, s16 p2
  kUntil,          // u8: "" 0, "CV" 1, "SE" 2
  kBring,          // u8 speed, u8 n, n x u8
  kOverlay,        // transition (p1), string (p0, stored; empty or OFF none)
  kWatch,          // "ON" 255, "OFF" 254, or u8 slot, variable
  kObjectMode,     // u8: OFF 0, ON 1, MAP 2, CLR 255
  kObjLoad,        // variable, string (stored; empty or OFF none), u8 (default 1)
  kObjSet,         // the state opcode, or with variables its values opcode
  kObjPack,        // u8 object, u8 n, n x (s16, s16)
  kTwSet,          // none (opcode 69), or u8 frame set with opcode 74
  kFace,           // u8 time, string (p0, stored; empty none)
  kObj,            // u8 n, n x variable
};

struct CommandRow {
  std::string_view keyword;  // exact, a trailing blank included
  Opcode opcode;
  CommandLayout layout;
};

// Keywords in the order the compiler tries them; the first keyword with which
// the upper-cased command text begins is the command.
inline constexpr std::array<CommandRow, 57> kCommandTable = {{
    {"BG ", Opcode::kBg, CommandLayout::kPicture},
    {"GRA ", Opcode::kBg, CommandLayout::kPicture},
    {"BGKEEP ", Opcode::kBgKeep, CommandLayout::kPicture},
    {"SPR", Opcode::kSpr, CommandLayout::kSprites},
    {"CLRS", Opcode::kClearSprites, CommandLayout::kTransition},
    {"CLRB", Opcode::kClearSprites, CommandLayout::kTransition},
    {"CV ", Opcode::kVoice, CommandLayout::kTextAppended},
    {"SE ", Opcode::kSound, CommandLayout::kTextAppended},
    {"SELOOP ", Opcode::kSoundLoop, CommandLayout::kTextAppended},
    {"SEOFF", Opcode::kSoundOff, CommandLayout::kNone},
    {"XFADE ", Opcode::kCrossFade, CommandLayout::kTextAppended},
    {"MUSIC ", Opcode::kMusic, CommandLayout::kS16},
    {"JMP ", Opcode::kJump, CommandLayout::kTextAppended},
    {"CHAIN ", Opcode::kJump, CommandLayout::kTextAppended},
    {"CALL ", Opcode::kCall, CommandLayout::kTextAppended},
    {"GO ", Opcode::kGo, CommandLayout::kTextAppended},
    {"IF ", Opcode::kIf, CommandLayout::kIf},
    {"ELSE", Opcode::kElse, CommandLayout::kNone},
    {"END", Opcode::kEnd, CommandLayout::kNone},
    {"RETURN", Opcode::kEnd, CommandLayout::kNone},
    {"STOP", Opcode::kStop, CommandLayout::kNone},
    {"SHAKE ", Opcode::kShake, CommandLayout::kShake},
    {"WIN_OPEN", Opcode::kWinOpen, CommandLayout::kNone},
    {"WIN_CLOSE", Opcode::kWinClose, CommandLayout::kNone},
    {"SLEEP ", Opcode::kSleep, CommandLayout::kS16},
    {"UNTIL", Opcode::kUntil, CommandLayout::kUntil},
    {"GAMEINIT", Opcode::kGameInit, CommandLayout::kNone},
    {"LOOP", Opcode::kLoop, CommandLayout::kLoop},
    {"BRING ", Opcode::kBring, CommandLayout::kBring},
    {"TITLE ", Opcode::kTitle, CommandLayout::kTextAppended},
    {"SAVECTRL ", Opcode::kSaveCtrl, CommandLayout::kU8},
    {"MASK", Opcode::kMask, CommandLayout::kTextStored},
    {"MAP", Opcode::kMap, CommandLayout::kNone},
    {"DBG_MODE", Opcode::kDebugMode, CommandLayout::kU8},
    {"GAMECLR", Opcode::kGameClear, CommandLayout::kNone},
    {"EXITGAME", Opcode::kExitGame, CommandLayout::kNone},
    {"LOAD", Opcode::kLoad, CommandLayout::kNone},
    {"WHIPPER ", Opcode::kWhipper, CommandLayout::kU8},
    {"SETNAME", Opcode::kSetName, CommandLayout::kNone},
    {"CONFIG", Opcode::kConfig, CommandLayout::kNone},
    {"VIEWER ", Opcode::kViewer, CommandLayout::kU8},
    {"OVR ", Opcode::kOverlay, CommandLayout::kOverlay},
    {"WATCH ", Opcode::kWatch, CommandLayout::kWatch},
    {"OBJECT ", Opcode::kObject, CommandLayout::kObjectMode},
    {"OBJ_LOAD ", Opcode::kObjLoad, CommandLayout::kObjLoad},
    {"OBJ_SET ", Opcode::kObjSetState, CommandLayout::kObjSet},
    {"OBJ_PACK ", Opcode::kObjPack, CommandLayout::kObjPack},
    {"OBJ_ANIM ", Opcode::kObjAnimState, CommandLayout::kObjSet},
    {"ANIM ", Opcode::kAnim, CommandLayout::kTextStored},
    {"MAINTENANCE", Opcode::kMaintenance, CommandLayout::kU8Text},
    {"BREAK", Opcode::kBreak, CommandLayout::kNone},
    {"MAKE_MASK ", Opcode::kMakeMask, CommandLayout::kU8Text},
    {"TW_SET", Opcode::kTwSetNone, CommandLayout::kTwSet},
    {"WEB ", Opcode::kWeb, CommandLayout::kTextAsWritten},
    {"FACE ", Opcode::kFace, CommandLayout::kFace},
    {"VSYNC", Opcode::kVsync, CommandLayout::kNone},
    {"OBJ ", Opcode::kObj, CommandLayout::kObj},
}};

// Most pairs an OBJ_PACK record carries, and the parameters of SPR, BRING, OBJ.
inline constexpr int kMaxPackPairs = 8;
inline constexpr int kMaxSpriteParams = 5;
inline constexpr int kMaxBringValues = 4;

// Readable name of an opcode for listings ("TEXT", "BG", "IF", ...); "OP?"
// for numbers no record uses.
std::string_view opcodeName(std::uint8_t opcode);

}  // namespace velm
