/*
 * Compiles the lines of one script source into the interpreter's record stream, string table and
 * label table, collecting diagnostics. compileSource builds a Compiler whose run replaces NUL
 * bytes, appends an "@end" line unless the source starts with "#RULE", and then, for each line,
 * writes any pending page-wait record, settles the menu targets waiting for that line, applies the
 * '#' definitions and compiles the line into one record (two for an IF with an inline statement).
 * Block targets are patched when '}' closes the block; menu targets wait in per-line lists. A
 * fatal diagnostic rejects the result, but compiling still runs to the end.
 */
#include "script/compiler/compiler.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "platform/cp932.h"
#include "script/compiler/command_table.h"
#include "script/compiler/compiled_image.h"
#include "script/interpreter/line_fields.h"

namespace velm {

namespace {

// Diagnostic texts (code page 932).
constexpr std::string_view kDuplicateLabel =
    "\x8F"
    "d\x95\xA1\x92\xE8\x8B`";  // 重複定義
constexpr std::string_view kTooManyLabels =
    "\x83\x89\x83x\x83\x8B\x90\x94\x82\xAA"
    "256\x92\xB4";  // ラベル数が256超
constexpr std::string_view kNestTooDeep =
    "\x83u\x83\x8D\x83"
    "b\x83N\x83l\x83X\x83g\x82\xAA"
    "10\x92i\x82\xF0\x92\xB4\x82\xA6\x82\xBD"
    "\x81"
    "B";  // ブロックネストが10段を超えた。
constexpr std::string_view kBadBlock =
    "\x83u\x83\x8D\x83"
    "b\x83N { } \x82\xAA\x82\xA8\x82\xA9\x82\xB5\x82\xA2\x81"
    "B";  // ブロック { } がおかしい。
constexpr std::string_view kRecordTooLong =
    "\x83R\x83}\x83\x93\x83h\x82\xAA\x92\xB7\x82\xB7\x82\xAC\x82\xE9";  // コマンドが長すぎる
constexpr std::string_view kSyntax = "Syntax: ";
constexpr std::string_view kBadParameter =
    "\x83p\x83\x89\x83\x81\x81[\x83^\x95s\x90\xB3";  // パラメータ不正
constexpr std::string_view kVariableRange = "\x95\xCF\x90\x94\x94\xCD\x88\xCD\x8AO ";  // 変数範囲外
constexpr std::string_view kCodeTooLong =
    "\x83R\x81[\x83h\x82\xAA"
    "50000\x83o\x83"
    "C\x83g\x82\xF0\x92\xB4\x82\xA6\x82\xBD";  // コードが50000バイトを超えた
constexpr std::string_view kTooManyStrings =
    "\x95\xB6\x8E\x9A\x97\xF1\x82\xAA"
    "32767\x8C\xC2\x82\xF0\x92\xB4\x82\xA6\x82\xBD";  // 文字列が32767個を超えた
constexpr std::string_view kTargetTooFar =
    "\x83W\x83\x83\x83\x93\x83v\x90\xE6\x82\xAA"
    "32768\x88\xC8\x8F\xE3";  // ジャンプ先が32768以上
constexpr std::string_view kTooManyLines =
    "\x8Ds\x90\x94\x82\xAA"
    "32767\x82\xF0\x92\xB4\x82\xA6\x82\xBD";  // 行数が32767を超えた
constexpr std::string_view kNulReplaced =
    "NUL\x95\xB6\x8E\x9A\x82\xF0\x8B\xF3\x94\x92\x82\xC9\x82\xB5\x82\xBD";  // NUL文字を空白にした
constexpr std::string_view kMenuWithoutBlock =
    "\x83\x81\x83j\x83\x85\x81[\x82\xCC\x8C\xE3\x82\xC9 { \x82\xAA\x82\xC8\x82\xA2";  // メニューの後に
                                                                                      // { がない

// Reported where a number does not fit in 32 bits (its low 32 bits are
// written) and where an assignment's target is not a variable (the record is
// written as compiled and changes nothing at run time or changes V0).
constexpr std::string_view kNumberTooLarge = "number does not fit in 32 bits: ";
constexpr std::string_view kBadAssignTarget = "assignment target is not a variable: ";

constexpr std::string_view kBullet = "\x81\x9C";      // ●
constexpr std::string_view kFullYen = "\x81\x8F";     // ￥
constexpr std::string_view kFullDollar = "\x81\x90";  // ＄
constexpr std::string_view kFullDigit0 = "\x82O";     // ０ (０..３ are 0x824F..0x8252)

// At most nine blocks are open at once; a tenth '{' is reported and compiled as a no-operation
// record. The per-depth arrays have one more slot because they are indexed by open.size(), which
// reaches nine.
constexpr int kMaxOpenBlocks = 9;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string removeTabs(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c != '\t') out.push_back(c);
  }
  return out;
}

// Cuts the text at ";;" and then at "//", searching from `from`. Neither
// ';' nor '/' can be the second byte of a double-byte character.
void cutComments(std::string& s, std::size_t from) {
  // Each cut is at the first match at or after `from`; compileLine starts at 1 so that a line
  // beginning with ";;" or "//" keeps its text as a comment line.
  std::size_t at = s.find(";;", from);
  if (at != std::string::npos) s.resize(at);
  at = s.find("//", from);
  if (at != std::string::npos) s.resize(at);
}

// Position of the first single-byte character `c` at or after `from`,
// stepping over double-byte characters whole; npos when absent.
std::size_t findChar(std::string_view s, char c, std::size_t from = 0) {
  for (std::size_t i = from; i < s.size(); i += charLength(s, i)) {
    if (s[i] == c) return i;
  }
  return std::string_view::npos;
}

// Start of the last character of a non-empty text.
std::size_t lastCharStart(std::string_view s) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < s.size(); i += charLength(s, i)) last = i;
  return last;
}

const VariableBank* findBank(char letter) {
  for (const VariableBank& b : kVariableBanks) {
    if (b.letter == letter) return &b;
  }
  return nullptr;
}

std::string upperKey(std::string_view s) { return upperCp932(s); }

struct OpenBlock {
  std::size_t end_field = 0;  // code offset of the '{' record's end field
  std::uint8_t kind = 0;
  std::size_t loop_target = 0;   // LOOP record, for loop blocks
  std::size_t first_inside = 0;  // the record after the '{' record
};

// Entries for one line form a singly linked list threaded through the pending vector, its head
// kept in pending_head for that line (-1 when empty).
struct Pending {
  std::size_t field = 0;  // code offset of a 16-bit target field
  int next = -1;          // next entry for the same line, or -1
};

struct Compiler {
  const Definitions& globals;
  const CompileOptions& options;
  std::vector<std::string> lines;  // sanitised source lines, plus "@end"
  std::size_t source_lines = 0;
  bool appended_end = false;

  CompileResult result;
  Bytes& code = result.script.code;
  // Keeps the first index for each key; append still adds duplicates, and store returns this first
  // index for any text matching it without regard to ASCII case.
  std::unordered_map<std::string, std::uint16_t> string_index;  // upper-cased text -> first index
  std::unordered_map<std::string, std::size_t> label_index;     // upper-cased name -> index
  Definitions locals;
  // Stays true while every global name begins with '#'; only then may applyPairs stop early once a
  // line holds no '#'.
  bool globals_all_hash = true;

  // Kind, and for loops the LOOP record's offset, that the next '{' at each depth takes; the IF,
  // ELSE, LOOP or menu line before the '{' sets the slot at the current depth.
  std::array<std::uint8_t, kMaxOpenBlocks + 1> depth_kind{};
  std::array<std::size_t, kMaxOpenBlocks + 1> depth_loop{};
  std::vector<OpenBlock> open;

  std::vector<int> pending_head;  // per line
  std::vector<Pending> pending;
  std::vector<std::size_t> unresolved;  // menu ends without a closing '}'

  // Set after a text line that did not end with a backslash; run then writes a wait record before
  // the next line's record.
  bool wait_pending = false;
  int line = 0;
  std::size_t record_start = 0;
  // Offset of the most recently begun record; after the loop that is the last line's record, the
  // target for references left unresolved.
  std::size_t last_record_start = 0;
  bool target_reported = false;

  Compiler(const Definitions& g, const CompileOptions& o) : globals(g), options(o) {}

  // ---- diagnostics ----
  void report(std::string text, bool fatal = false) {
    // The diagnostic carries the 0-based index of the line being compiled; a fatal one rejects the
    // result, but compiling goes on.
    result.diagnostics.push_back({line, std::move(text), fatal});
    if (fatal) result.rejected = true;
  }

  // ---- code output ----
  void u8(std::uint32_t v) { code.push_back(static_cast<std::uint8_t>(v)); }
  void u16(std::uint32_t v) {
    u8(v);
    u8(v >> 8);
  }
  void patchU16(std::size_t at, std::uint32_t v) {
    code[at] = static_cast<std::uint8_t>(v);
    code[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  // A block or menu target: the interpreter reads it as signed 16-bit.
  void patchTarget(std::size_t at, std::size_t target) {
    if (target > kMaxBlockTarget && !target_reported) {
      target_reported = true;
      report(std::string(kTargetTooFar), true);
    }
    patchU16(at, static_cast<std::uint32_t>(target));
  }

  // The record header is the line number's low 16 bits and a length byte left 0 for closeRecord,
  // so the opcode sits at record_start + 3.
  void beginRecord() {
    record_start = code.size();
    last_record_start = record_start;
    u16(static_cast<std::uint16_t>(line));
    u8(0);
  }
  void closeRecord() {
    // Length counts opcode and operands, without the three header bytes: a TEXT record (opcode and
    // u16 string) has length 3. A length of 256 or more is fatal because only its low byte fits.
    std::size_t length = code.size() - record_start - 3;
    if (length >= 256) report(std::string(kRecordTooLong), true);
    code[record_start + 2] = static_cast<std::uint8_t>(length);
  }
  void op(Opcode o) { u8(static_cast<std::uint8_t>(o)); }

  // ---- string table ----
  std::uint16_t append(std::string_view s) {
    // Always adds a new entry, so each call gets its own index even for a repeated text;
    // try_emplace leaves an existing key pointing at the earlier entry.
    std::size_t index = result.script.strings.size();
    result.script.strings.emplace_back(s);
    string_index.try_emplace(upperKey(s), static_cast<std::uint16_t>(index));
    return static_cast<std::uint16_t>(index);
  }
  std::uint16_t store(std::string_view s) {
    // Matching is by upper-cased key, so "Room" and "ROOM" share one entry, holding whichever
    // spelling was stored first.
    auto it = string_index.find(upperKey(s));
    if (it != string_index.end()) return it->second;
    return append(s);
  }
  // Stored all the same; the operand is "none" for an empty text.
  std::uint16_t storeOrNone(std::string_view s) {
    // The empty text takes a table entry too, but the operand written is kNoString.
    std::uint16_t index = store(s);
    return s.empty() ? kNoString : index;
  }

  // ---- operands ----
  static std::uint8_t transition(std::string_view param) {
    // An empty parameter means 1 and values up to 128 are kept as they are; larger ones are
    // milliseconds mapped to 127 + v/100 and capped at 255, so 300 gives 130 and 12800 or more
    // gives 255.
    if (param.empty()) return 1;
    std::int32_t v = parseNumber(param);
    if (v <= 128) return static_cast<std::uint8_t>(v);
    std::int32_t t = 127 + v / 100;
    return static_cast<std::uint8_t>(std::min(t, 255));
  }

  // A variable parameter of a command: a bank letter and a number, or a
  // plain number (the constant code). No range test is made here.
  static std::uint16_t commandVariable(std::string_view p) {
    if (p.empty()) return kNoVariable;
    // A leading digit gives a constant code, so "5" becomes 55105; "B3" becomes 10003 and "V12"
    // becomes 12. A first letter that names no bank gives kNoVariable.
    if (isDigit(p[0])) return static_cast<std::uint16_t>(kConstantBase + parseNumber(p));
    if (const VariableBank* bank = findBank(p[0])) {
      return static_cast<std::uint16_t>(bank->base + parseNumber(p.substr(1)));
    }
    return kNoVariable;
  }

  void literal(std::int32_t v) {
    // Uses the shortest form: 0..255 takes two bytes, a 16-bit value three, anything else five. -1
    // is written as 0xEC 0xFF 0xFF and 70000 as 0xED followed by four bytes, low byte first.
    if (v >= 0 && v <= 255) {
      u8(kTokenByte);
      u8(static_cast<std::uint32_t>(v));
    } else if (v >= -32768 && v <= 32767) {
      u8(kTokenShort);
      u16(static_cast<std::uint32_t>(v));
    } else {
      u8(kTokenLong);
      u16(static_cast<std::uint32_t>(v));
      u16(static_cast<std::uint32_t>(v) >> 16);
    }
  }

  void variableToken(char letter, std::uint32_t number) {
    std::uint32_t code_value = 0;
    bool in_range = false;
    // Q numbers from 1 to kRandomMax are valid and share the constant codes, Q5 giving 55105.
    if (letter == 'Q') {
      in_range = number >= 1 && number <= static_cast<std::uint32_t>(kRandomMax);
      code_value = kConstantBase + number;
    } else {
      const VariableBank* bank = findBank(letter);
      in_range = number < bank->accepted;
      code_value = bank->base + number;
    }
    // An out-of-range number, such as L150 or Q0, is reported without rejecting the script and
    // written as kInvalidVariableCode so the expression stays readable.
    if (!in_range) {
      report(std::string(kVariableRange) + letter + std::to_string(number));
      code_value = kInvalidVariableCode;
    }
    // High byte first, unlike command operands: B5 is code 10005 and is written 0x27 0x15, so the
    // first byte stays below kTokenByte.
    u8(code_value >> 8);
    u8(code_value & 0xFF);
  }

  // Compiles an expression from an upper-cased text; returns the position
  // where it ended ('@', '!', ')' or the end of the text).
  std::size_t expression(std::string_view t) {
    std::size_t i = 0;
    const std::size_t n = t.size();
    auto next_is = [&](char c) { return i + 1 < n && t[i + 1] == c; };
    while (i < n) {
      char c = t[i];
      if (c == '@' || c == '!' || c == ')') break;
      if (charLength(t, i) == 2) {
        i += 2;  // double-byte characters are ignored whole
        continue;
      }
      switch (c) {
        case 'V':
        case 'B':
        case 'F':
        case 'E':
        case 'G':
        case 'D':
        case 'R':
        case 'S':
        case 'L':
        case 'Q': {
          ++i;
          std::uint32_t number = 0;
          // At most five digits belong to a variable; in "V123456" the variable is V12345 and the
          // 6 that follows is read as a separate literal.
          for (int digits = 0; digits < 5 && i < n && isDigit(t[i]); ++digits, ++i) {
            number = number * 10 + static_cast<std::uint32_t>(t[i] - '0');
          }
          variableToken(c, number);
          continue;
        }
        case '$': {
          ++i;
          const std::size_t from = i;
          std::uint64_t v = 0;
          bool too_large = false;
          // Only upper-case hex digits are accepted, which the upper-cased text provides; "$FF"
          // gives 255 and a bare "$" gives the literal 0.
          while (i < n && (isDigit(t[i]) || (t[i] >= 'A' && t[i] <= 'F'))) {
            v = v * 16 + static_cast<std::uint64_t>(isDigit(t[i]) ? t[i] - '0' : t[i] - 'A' + 10);
            // Only the low 32 bits are kept and the number is reported once afterwards;
            // "$100000000" writes 0.
            if (v > 0xFFFFFFFFull) {
              too_large = true;
              v &= 0xFFFFFFFFull;
            }
            ++i;
          }
          if (too_large) {
            report(std::string(kNumberTooLarge) + "$" + std::string(t.substr(from, i - from)));
          }
          literal(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
          continue;
        }
        case '+':
          u8(kTokenAdd);
          break;
        case '-':
          u8(kTokenSub);
          break;
        case '*':
          u8(kTokenMul);
          break;
        case '/':
          u8(kTokenDiv);
          break;
        case '%':
          u8(kTokenMod);
          break;
        case '[':
          u8(kTokenOpen);
          break;
        case ']':
          u8(kTokenClose);
          break;
        case '=':
          if (next_is('>')) {
            u8(kTokenGe);
            ++i;
          } else if (next_is('<')) {
            u8(kTokenLe);
            ++i;
          } else {
            u8(kTokenEq);
          }
          break;
        case '<':
          if (next_is('>')) {
            u8(kTokenNe);
            ++i;
          } else if (next_is('=')) {
            u8(kTokenLe);
            ++i;
          } else {
            u8(kTokenLt);
          }
          break;
        case '>':
          if (next_is('=')) {
            u8(kTokenGe);
            ++i;
          } else {
            u8(kTokenGt);
          }
          break;
        case '&':
          u8(kTokenAnd);
          if (next_is('&')) ++i;
          break;
        case '|':
          u8(kTokenOr);
          if (next_is('|')) ++i;
          break;
        default:
          if (isDigit(c)) {
            const std::size_t from = i;
            std::uint64_t v = 0;
            bool too_large = false;
            while (i < n && isDigit(t[i])) {
              v = v * 10 + static_cast<std::uint64_t>(t[i] - '0');
              if (v > 0xFFFFFFFFull) {
                too_large = true;
                v &= 0xFFFFFFFFull;  // keeps the low 32 bits, as before
              }
              ++i;
            }
            if (too_large)
              report(std::string(kNumberTooLarge) + std::string(t.substr(from, i - from)));
            literal(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
            continue;
          }
          break;  // blanks, '(' and anything else are ignored
      }
      ++i;
    }
    // The end token is written even for an empty text, which compiles to the single byte 0xFF.
    u8(kTokenEnd);
    return i;
  }

  // Whether the expression compiled at `start` has the form of an
  // assignment: a variable of a bank (not a number, not a random operand),
  // optionally an index in brackets, then '='.
  bool assignsToVariable(std::size_t start) const {
    std::size_t at = start;
    auto tokenLength = [&](std::uint8_t b) -> std::size_t {
      if (b < kTokenByte) return 2;
      if (b == kTokenByte) return 2;
      if (b == kTokenShort) return 3;
      if (b == kTokenLong) return 5;
      return 1;
    };
    // The first token must be a variable code, whose first byte is below kTokenByte; a literal or
    // operator first means no assignment.
    if (at + 1 >= code.size() || code[at] >= kTokenByte) return false;
    const std::uint16_t target = static_cast<std::uint16_t>(code[at] << 8 | code[at + 1]);
    // Counted as an assignment so that a variable already reported out of range is not reported a
    // second time.
    if (target == kInvalidVariableCode) return true;  // reported as out of range
    if (target >= kConstantBase) return false;
    at += 2;
    // Skips a bracketed index, nested brackets included, token by token: in "V1[V2+1]=3" the walk
    // passes V2, '+' and the literal, stops at the matching ']', then expects '='.
    if (at < code.size() && code[at] == kTokenOpen) {
      int depth = 0;
      while (at < code.size() && code[at] != kTokenEnd) {
        if (code[at] == kTokenOpen) ++depth;
        if (code[at] == kTokenClose && --depth == 0) break;
        at += tokenLength(code[at]);
      }
      if (at >= code.size() || code[at] != kTokenClose) return false;
      ++at;
    }
    return at < code.size() && code[at] == kTokenEq;
  }

  // ---- definitions ----
  static void applyPairs(std::string& text, const Definitions& defs, bool all_hash) {
    bool has_hash = text.find('#') != std::string::npos;
    // Pairs are tried in order and each replaces only the first occurrence of its name; a
    // replacement may bring text that a later pair matches.
    for (const auto& [name, replacement] : defs.pairs) {
      // When all names start with '#', a text with no '#' left cannot match any further pair, so
      // the loop stops early.
      if (all_hash && !has_hash) return;
      std::size_t at = text.find(name);
      if (at == std::string::npos) continue;
      text.replace(at, name.size(), replacement);
      has_hash = text.find('#') != std::string::npos;
    }
  }
  void applyDefinitions(std::string& text) {
    // Global definitions are applied before the script's own; local names always begin with '#',
    // hence the fixed true.
    applyPairs(text, globals, globals_all_hash);
    applyPairs(text, locals, true);
  }

  // ---- pending references ----
  void addPending(std::size_t target_line, std::size_t field) {
    pending.push_back({field, pending_head[target_line]});
    pending_head[target_line] = static_cast<int>(pending.size() - 1);
  }
  void settlePending(std::size_t l) {
    // Called just before the line's record begins, so code.size() is that record's offset; a wait
    // record written for the line comes before this point and is skipped by the jump.
    for (int e = pending_head[l]; e >= 0; e = pending[e].next)
      patchTarget(pending[e].field, code.size());
    pending_head[l] = -1;
  }

  // True when the raw line starts a SELECT menu (for the wait before it).
  static bool startsSelect(std::string_view raw) {
    // Checks the raw line, before definitions, for an '@' or '*' prefix followed by SELECT in any
    // letter case, tabs ignored.
    std::size_t i = 0;
    while (i < raw.size() && isBlank(raw[i])) ++i;
    if (i >= raw.size() || (raw[i] != '@' && raw[i] != '*')) return false;
    return startsWith(upperCp932(removeTabs(raw.substr(i + 1))), "SELECT");
  }

  // ---- line kinds ----
  void compileLabel(std::string_view name) {
    std::string key = upperKey(name);
    auto it = label_index.find(key);
    std::size_t index = 0;
    // A repeated label is reported and its record reuses the earlier index; only the first
    // definition gets an address.
    if (it != label_index.end()) {
      report(std::string(kDuplicateLabel) + std::string(name));
      index = it->second;
    } else {
      index = result.script.label_names.size();
      // Labels from kMaxScriptLabels on are fatal; the index is written as one byte after the
      // opcode.
      if (index >= kMaxScriptLabels) report(std::string(kTooManyLabels) + std::string(name), true);
      label_index.emplace(std::move(key), index);
      result.script.label_names.emplace_back(name);
      // The label marks the record that follows its own (opcode and index).
      result.script.label_addresses.push_back(static_cast<std::uint16_t>(record_start + 5));
    }
    op(Opcode::kLabel);
    u8(static_cast<std::uint32_t>(index));
  }

  void compileOption(std::string_view rest) {
    std::string text;
    std::string condition;
    bool has_condition = false;
    // "(V1=1)Yes" gives the condition "V1=1" and the text "Yes"; without a closing ')' the whole
    // rest is the condition and the text is empty, written as kNoString.
    if (!rest.empty() && rest[0] == '(') {
      has_condition = true;
      std::size_t close = findChar(rest, ')', 1);
      if (close == std::string_view::npos) {
        condition = std::string(rest.substr(1));
      } else {
        condition = std::string(rest.substr(1, close - 1));
        text = std::string(rest.substr(close + 1));
      }
    } else {
      text = std::string(rest);
    }
    op(Opcode::kOption);
    u16(storeOrNone(text));
    if (has_condition) {
      expression(upperCp932(condition));
    } else {
      // An option with no condition carries the always-true expression, so every option record has
      // an expression after its string operand.
      for (std::uint8_t b : kAlwaysTrueExpression) u8(b);
    }
  }

  void compileSpeaker(std::string_view rest) {
    for (int k = 0; k < 4; ++k) {
      std::string half = "$" + std::to_string(k);
      std::string full =
          std::string(kFullDollar) + kFullDigit0[0] + static_cast<char>(kFullDigit0[1] + k);
      // The comparison is exact, so "$1" or its full-width spelling selects player name 1, while
      // "$1 " or "$12" is stored as a speaker name.
      if (rest == half || rest == full) {
        op(Opcode::kPlayerName);
        u8(static_cast<std::uint32_t>(k));
        return;
      }
    }
    op(Opcode::kSpeaker);
    u16(store(rest));
  }

  void compileText(std::string text) {
    bool suppress = false;
    if (!text.empty()) {
      // The last character is found by walking from the start, so a double-byte character whose
      // second byte is 0x5C is not taken for a backslash.
      std::size_t last = lastCharStart(text);
      std::string_view tail = std::string_view(text).substr(last);
      if (tail == "\\" || tail == kFullYen) {
        // "Hello\" is stored as "Hello" and no wait record follows it; other text lines set
        // wait_pending.
        suppress = true;
        text.resize(last);
      }
    }
    op(Opcode::kText);
    u16(store(text));
    wait_pending = !suppress;
  }

  void openBlock() {
    std::size_t d = open.size();
    if (d >= kMaxOpenBlocks) {
      // The overflowing '{' is not pushed, so the next '}' closes the enclosing block.
      report(std::string(kNestTooDeep) + lines[line]);
      op(Opcode::kNop);
      return;
    }
    OpenBlock b;
    b.kind = depth_kind[d];
    b.loop_target = depth_loop[d];
    // The '{' record is 7 bytes (header 3, opcode, kind, 16-bit end field), so record_start + 7 is
    // the record after it.
    b.first_inside = record_start + 7;
    op(Opcode::kBlockOpen);
    u8(b.kind);
    b.end_field = code.size();
    u16(0);
    open.push_back(b);
  }

  void closeBlock() {
    if (open.empty()) {
      report(std::string(kBadBlock) + lines[line]);
      op(Opcode::kNop);
      return;
    }
    OpenBlock b = open.back();
    open.pop_back();
    op(Opcode::kBlockClose);
    u8(b.kind);
    std::size_t target_field = code.size();
    u16(0);
    // The close record jumps back to the LOOP record for a loop block, otherwise to the first
    // record inside the block; the '{' record's end field then points past this close record,
    // which is also 7 bytes.
    patchTarget(target_field, b.kind == kBlockLoop ? b.loop_target : b.first_inside);
    patchTarget(b.end_field, record_start + 7);
  }

  // A menu line: SELECT, CLICKMAP or SWITCH (upper-cased text after the prefix).
  void compileMenu(std::string_view up) {
    depth_kind[open.size()] = kBlockPlain;
    if (startsWith(up, "SELECT")) {
      std::string_view rest = up.substr(6);
      op(Opcode::kSelect);
      // "SELECT V5" leaves " V5", whose first character is skipped to give "V5" to
      // commandVariable; "SELECT" alone or with one character after it writes kNoVariable.
      u16(rest.size() > 1 ? commandVariable(rest.substr(1)) : kNoVariable);
    } else if (startsWith(up, "CLICKMAP")) {
      std::string_view rest = up.substr(8);
      op(Opcode::kClickMap);
      u16(store(rest.empty() ? std::string_view() : rest.substr(1)));
    } else {
      op(Opcode::kSwitch);
    }
    // Scan the following lines for the options at the block's first level
    // and for the '}' that closes it.
    std::vector<std::size_t> options;
    std::size_t end_line = 0;
    bool have_end = false;
    int level = 0;
    // The scan reads the stored lines, before definitions are applied and without cutting
    // comments, and skips lines that are empty after tab removal.
    for (std::size_t j = static_cast<std::size_t>(line) + 1; j < lines.size(); ++j) {
      std::string s = removeTabs(lines[j]);
      if (s.empty()) continue;
      // The first non-empty line after the menu must open its block; otherwise the menu gets no
      // options and its end is left unresolved.
      if (level == 0 && s[0] != '{') {
        report(std::string(kMenuWithoutBlock));
        break;
      }
      if (s[0] == '{') {
        // Deeper than the compiler can open: the block compiler reports it.
        if (++level > kMaxOpenBlocks + 1) break;
      } else if (s[0] == '}') {
        if (--level <= 0) {
          end_line = j;
          have_end = true;
          break;
        }
      } else if (level == 1 && (s[0] == '<' || startsWith(s, kBullet))) {
        options.push_back(j);
      }
    }
    // One 16-bit target per option follows the count, then the end target; each is queued on its
    // line and patched when that line's record begins, so the end target lands on the closing '}'
    // record.
    u8(static_cast<std::uint32_t>(options.size()));
    for (std::size_t j : options) {
      addPending(j, code.size());
      u16(0);
    }
    if (have_end) {
      addPending(end_line, code.size());
    } else {
      // With no closing '}' found, the end target is patched to the last record after all lines
      // are compiled.
      unresolved.push_back(code.size());
    }
    u16(0);
  }

  // A command line without its prefix: tabs removed, comments cut.
  void compileCommand(std::string cmd) {
    std::string up = upperCp932(cmd);
    for (;;) {
      const CommandRow* row = nullptr;
      // Keywords are tried in table order and only need to be a prefix; keywords without a
      // trailing blank match any continuation, so "@ENDING" compiles as END.
      for (const CommandRow& r : kCommandTable) {
        if (startsWith(up, r.keyword)) {
          row = &r;
          break;
        }
      }
      if (row == nullptr) {
        // An unknown command is reported without rejecting the script and kept as a record whose
        // string is the command text in its original letter case.
        report(std::string(kSyntax) + up);
        op(Opcode::kUnknown);
        u16(append(cmd));
        return;
      }
      std::size_t p = row->keyword.size();
      while (p < up.size() && up[p] == ' ') ++p;
      std::string_view params = std::string_view(up).substr(p);
      std::string_view as_written = std::string_view(cmd).substr(p);
      if (row->layout != CommandLayout::kIf) {
        compileOperands(*row, params, as_written);
        return;
      }
      // IF: the condition, then an inline statement after '@' or '!'.
      op(Opcode::kIf);
      depth_kind[open.size()] = kBlockIf;
      std::size_t end = expression(params);
      // The inline statement is searched from where the condition ended. It becomes a second
      // record with the same line number and the loop compiles it as a command, so "@IF V1=1 @GO
      // AGAIN" yields an IF record and a GO record.
      std::size_t at = findChar(params, '@', end);
      if (at != std::string_view::npos) {
        closeRecord();
        beginRecord();
        std::size_t from = p + at + 1;
        cmd = cmd.substr(from);
        up = up.substr(from);
        continue;
      }
      std::size_t bang = findChar(params, '!', end);
      // An inline '!' assignment likewise becomes a separate ASSIGN record; with neither '@' nor
      // '!' the IF record stands alone.
      if (bang != std::string_view::npos) {
        closeRecord();
        beginRecord();
        op(Opcode::kAssign);
        const std::size_t start = code.size();
        expression(params.substr(bang + 1));
        if (!assignsToVariable(start)) {
          report(std::string(kBadAssignTarget) + std::string(params.substr(bang + 1)));
        }
      }
      return;
    }
  }

  void compileOperands(const CommandRow& row, std::string_view params, std::string_view written) {
    auto param = [&](int n) { return lineParam(params, n); };
    auto number = [&](int n) { return lineNumberParam(params, n); };
    switch (row.layout) {
      case CommandLayout::kNone:
        op(row.opcode);
        if (row.opcode == Opcode::kElse) depth_kind[open.size()] = kBlockIf;
        break;
      case CommandLayout::kPicture: {
        std::string name = param(0);
        if (name.empty()) {
          // No picture name: a no-operation record keeps the stream readable.
          report(std::string(kBadParameter));
          op(Opcode::kNop);
          break;
        }
        op(row.opcode);
        u8(transition(param(1)));
        u16(append(name));
        break;
      }
      case CommandLayout::kSprites: {
        op(row.opcode);
        std::uint8_t trans = 1;
        std::vector<std::uint16_t> names;
        for (int k = 0; k < kMaxSpriteParams; ++k) {
          std::string s = lineParamOrEnd(params, k);
          // The "_EOL_" result ends the list; an empty parameter keeps its place as kNoString. A
          // parameter starting with a digit sets the transition, the last one winning:
          // "HERO,,GIRL,300" gives three names (one none) and transition 130.
          if (s == "_EOL_") break;
          if (!s.empty() && isDigit(s[0])) {
            trans = transition(s);
          } else {
            names.push_back(s.empty() ? kNoString : store(s));
          }
        }
        u8(trans);
        u8(static_cast<std::uint32_t>(names.size()));
        for (std::uint16_t n : names) u16(n);
        break;
      }
      case CommandLayout::kTransition:
        op(row.opcode);
        u8(transition(param(0)));
        break;
      case CommandLayout::kTextAppended:
        op(row.opcode);
        u16(append(params));
        break;
      case CommandLayout::kTextStored:
        op(row.opcode);
        u16(storeOrNone(params));
        break;
      case CommandLayout::kTextAsWritten:
        op(row.opcode);
        u16(storeOrNone(written));
        break;
      case CommandLayout::kS16:
        op(row.opcode);
        u16(static_cast<std::uint32_t>(number(0)));
        break;
      case CommandLayout::kU8:
        op(row.opcode);
        u8(static_cast<std::uint32_t>(number(0)));
        break;
      case CommandLayout::kU8Text:
        op(row.opcode);
        // The whole parameter text is passed to parseNumber, not only the first parameter.
        u8(static_cast<std::uint32_t>(parseNumber(params)));
        break;
      case CommandLayout::kIf:
        break;  // handled by compileCommand
      case CommandLayout::kLoop:
        op(row.opcode);
        // The LOOP record's own offset becomes the target of its block's '}', so that '}' jumps
        // back to the LOOP record.
        depth_kind[open.size()] = kBlockLoop;
        depth_loop[open.size()] = record_start;
        if (params.empty()) {
          for (std::uint8_t b : kAlwaysTrueExpression) u8(b);
        } else {
          expression(params);
        }
        break;
      case CommandLayout::kShake:
        op(row.opcode);
        u8(static_cast<std::uint32_t>(number(0)));
        u16(static_cast<std::uint32_t>(number(1)));
        u16(static_cast<std::uint32_t>(number(2)));
        break;
      case CommandLayout::kUntil: {
        op(row.opcode);
        std::uint32_t what = 0;
        // Only the exact words CV and SE are recognised; anything else non-empty is reported and
        // written as 0.
        if (params == "CV") {
          what = 1;
        } else if (params == "SE") {
          what = 2;
        } else if (!params.empty()) {
          // The operand byte is always written so the records stay aligned.
          report(std::string(kBadParameter));
        }
        u8(what);
        break;
      }
      case CommandLayout::kBring: {
        op(row.opcode);
        // Speed defaults to 1; FAST gives 0 and SLOW 2. At most four parameters are read, the
        // speed word among them, stopping at the first empty one, and each value is cut to a byte.
        std::uint32_t speed = 1;
        std::vector<std::uint8_t> values;
        for (int k = 0; k < kMaxBringValues; ++k) {
          std::string s = param(k);
          if (s.empty()) break;
          if (s == "FAST") {
            speed = 0;
          } else if (s == "SLOW") {
            speed = 2;
          } else {
            values.push_back(static_cast<std::uint8_t>(parseNumber(s)));
          }
        }
        u8(speed);
        u8(static_cast<std::uint32_t>(values.size()));
        for (std::uint8_t v : values) u8(v);
        break;
      }
      case CommandLayout::kOverlay: {
        op(row.opcode);
        u8(transition(param(1)));
        std::string name = param(0);
        // The name is stored even when it is OFF, but the operand for OFF or an empty name is
        // kNoString.
        std::uint16_t index = store(name);
        u16(name.empty() || name == "OFF" ? kNoString : index);
        break;
      }
      case CommandLayout::kWatch:
        op(row.opcode);
        if (params == "ON") {
          u8(255);
        } else if (params == "OFF") {
          u8(254);
        } else {
          u8(static_cast<std::uint32_t>(number(0)));
          u16(commandVariable(param(1)));
        }
        break;
      case CommandLayout::kObjectMode: {
        op(row.opcode);
        std::uint32_t mode = 0;
        if (params == "ON") mode = 1;
        if (params == "MAP") mode = 2;
        if (params == "CLR") mode = 255;
        u8(mode);
        break;
      }
      case CommandLayout::kObjLoad: {
        op(row.opcode);
        u16(commandVariable(param(0)));
        std::string name = param(1);
        std::uint16_t index = store(name);
        u16(name.empty() || name == "OFF" ? kNoString : index);
        std::string frames = param(2);
        u8(frames.empty() ? 1u : static_cast<std::uint32_t>(parseNumber(frames)));
        break;
      }
      case CommandLayout::kObjSet: {
        std::string state = param(1);
        // A state word writes the state opcode; anything else makes p1 and p2 variables and
        // switches to the matching values opcode, so "OBJ_ANIM 1,V3,V4" writes kObjAnimValues.
        int s = state == "OFF" ? 0 : state == "ON" ? 1 : state == "PRI" ? 2 : -1;
        if (s >= 0) {
          op(row.opcode);
          u8(static_cast<std::uint32_t>(number(0)));
          u8(static_cast<std::uint32_t>(s));
        } else {
          op(row.opcode == Opcode::kObjSetState ? Opcode::kObjSetValues : Opcode::kObjAnimValues);
          u8(static_cast<std::uint32_t>(number(0)));
          u16(commandVariable(state));
          u16(commandVariable(param(2)));
        }
        break;
      }
      case CommandLayout::kObjPack: {
        op(row.opcode);
        u8(static_cast<std::uint32_t>(number(0)));
        // The pair count is written as 0 and patched once the pairs are read; reading stops at the
        // first empty x or after kMaxPackPairs pairs.
        std::size_t count_at = code.size();
        u8(0);
        int pairs = 0;
        for (; pairs < kMaxPackPairs; ++pairs) {
          if (param(1 + 2 * pairs).empty()) break;
          u16(static_cast<std::uint32_t>(number(1 + 2 * pairs)));
          u16(static_cast<std::uint32_t>(number(2 + 2 * pairs)));
        }
        code[count_at] = static_cast<std::uint8_t>(pairs);
        break;
      }
      case CommandLayout::kTwSet:
        if (params.empty()) {
          op(Opcode::kTwSetNone);
        } else {
          op(Opcode::kTextWindow);
          u8(static_cast<std::uint32_t>(number(0)));
        }
        break;
      case CommandLayout::kFace: {
        op(row.opcode);
        std::string time = param(1);
        u8(!time.empty() && isDigit(time[0]) ? static_cast<std::uint32_t>(parseNumber(time)) : 1u);
        std::string name = param(0);
        u16(name.empty() ? kNoString : store(name));
        break;
      }
      case CommandLayout::kObj: {
        op(row.opcode);
        // At least three variable operands are written even if fewer parameters are given; beyond
        // that, parameters are counted up to six, stopping at the first empty one. "1,V1,V2"
        // writes 3 codes, the first being the constant code of 1.
        int n = 3;
        while (n < 6 && !param(n).empty()) ++n;
        u8(static_cast<std::uint32_t>(n));
        for (int k = 0; k < n; ++k) u16(commandVariable(param(k)));
        break;
      }
    }
  }

  // Dispatches one story line (definitions applied, record begun).
  void compileLine(std::string text) {
    std::size_t s = 0;
    while (s < text.size() && isBlank(text[s])) ++s;
    // Leading blanks and tabs are stripped before the first character decides the line's kind.
    text.erase(0, s);
    // Comments are searched from the second byte, so a line that begins with ";;" or "//" stays
    // whole and becomes a comment record; "abc // x" keeps "abc ".
    if (text.size() > 1) cutComments(text, 1);
    if (startsWith(text, kBullet)) text.replace(0, kBullet.size(), "<");
    if (text.empty()) {
      op(Opcode::kEmptyLine);  // a line of blanks only counts as empty
      return;
    }
    std::string_view rest = std::string_view(text).substr(1);
    switch (text[0]) {
      case '#': {
        // A tab makes the line a local definition, name before the tab and replacement after it;
        // it applies from the next line on, since definitions are applied before a line is
        // compiled.
        std::size_t tab = text.find('\t');
        if (tab != std::string::npos) {
          locals.pairs.emplace_back(text.substr(0, tab), text.substr(tab + 1));
        }
        op(Opcode::kComment);
        u16(append(text));
        return;
      }
      case ';':
      case '/':
        op(Opcode::kComment);
        u16(store(text));
        return;
      case '!': {
        op(Opcode::kAssign);
        const std::size_t start = code.size();
        // "!V1=V2+1" compiles the whole text after '!' as one expression; a target that is not a
        // variable is reported but the record is kept.
        expression(upperCp932(rest));
        if (!assignsToVariable(start)) report(std::string(kBadAssignTarget) + std::string(rest));
        return;
      }
      case ':':
        compileLabel(rest);
        return;
      case '\\':
        op(Opcode::kPageWait);
        return;
      case '=':
        op(Opcode::kClickWait);
        return;
      case '<':
        compileOption(rest);
        return;
      case '>':
        compileSpeaker(rest);
        return;
      case '{':
        openBlock();
        return;
      case '}':
        closeBlock();
        return;
      case '@':
      // '*' is accepted as a command prefix just like '@'. Menus are recognised before the command
      // table, so SELECT, CLICKMAP and SWITCH need no table row.
      case '*': {
        std::string cmd = removeTabs(rest);
        cutComments(cmd, 0);
        std::string up = upperCp932(cmd);
        if (startsWith(up, "SELECT") || startsWith(up, "CLICKMAP") || startsWith(up, "SWITCH")) {
          compileMenu(up);
        } else {
          compileCommand(std::move(cmd));
        }
        return;
      }
      default:
        compileText(std::move(text));
        return;
    }
  }

  void compileRuleLine(const std::string& raw) {
    // The #RULE_SPR and #RULE_BG lines are dropped; every other non-empty line not starting with
    // ';' is upper-cased, freed of tabs and comments, and appended as a string without producing a
    // record.
    if (raw == "#RULE_SPR" || raw == "#RULE_BG") return;
    if (raw.empty() || raw[0] == ';') return;
    std::string s = upperCp932(removeTabs(raw));
    cutComments(s, 0);
    if (!s.empty()) append(s);
  }

  static bool isRuleHeader(const std::string& raw) {
    return raw == "#RULE_SPR" || raw == "#RULE_BG" || raw == "#RULE_MAP_OLD" ||
           raw == "#RULE_ETC" || raw == "#RULE_VIEWER";
  }

  void run(const std::vector<std::string>& source) {
    for (const auto& [name, value] : globals.pairs) {
      if (name.empty() || name[0] != '#') globals_all_hash = false;
    }
    source_lines = source.size();
    lines.reserve(source.size() + 1);
    for (std::size_t i = 0; i < source.size(); ++i) {
      std::string l = source[i];
      // NUL bytes become blanks and are reported against that line; the texts are otherwise copied
      // unchanged.
      if (l.find('\0') != std::string::npos) {
        std::replace(l.begin(), l.end(), '\0', ' ');
        line = static_cast<int>(i);
        report(std::string(kNulReplaced));
      }
      lines.push_back(std::move(l));
    }
    // A source whose first line starts with "#RULE" gets no "@end" line.
    if (lines.empty() || !startsWith(lines[0], "#RULE")) {
      lines.emplace_back("@end");
      appended_end = true;
    }
    pending_head.assign(lines.size(), -1);
    code.reserve(lines.size() * 6 + 16);

    bool rule_mode = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      line = static_cast<int>(i);
      const bool is_appended = appended_end && i + 1 == lines.size();
      if (!is_appended) {
        // Rule mode starts at the first exact rule header and lasts for every later line, except
        // the appended "@end".
        if (!rule_mode && isRuleHeader(lines[i])) rule_mode = true;
        if (rule_mode) {
          compileRuleLine(lines[i]);
          continue;
        }
      }
      if (wait_pending) {
        wait_pending = false;
        beginRecord();
        // The wait record is its own record carrying this line's number; it becomes a
        // no-operation, rather than being left out, when page waits are off or the line opens a
        // SELECT menu.
        op(options.no_page_wait || startsSelect(lines[i]) ? Opcode::kNop : Opcode::kPageWait);
        closeRecord();
      }
      settlePending(i);
      std::string text = lines[i];
      // Definitions are applied to a copy; lines keeps the raw text, which the menu scan reads.
      applyDefinitions(text);
      beginRecord();
      if (text.empty()) {
        op(Opcode::kEmptyLine);
      } else {
        compileLine(std::move(text));
      }
      closeRecord();
    }
    line = lines.empty() ? 0 : static_cast<int>(lines.size() - 1);
    if (!open.empty()) {
      report(std::string(kBadBlock) + (lines.empty() ? std::string() : lines.back()));
      // Unclosed blocks skip to the last record (the appended END).
      for (const OpenBlock& b : open) patchTarget(b.end_field, last_record_start);
    }
    // Menu targets whose lines were never reached (no closing '}').
    for (std::size_t field : unresolved) patchTarget(field, last_record_start);
    // Lists still here belong to lines never settled, such as lines compiled in rule mode; their
    // targets go to the last record.
    for (std::size_t l = 0; l < pending_head.size(); ++l) {
      for (int e = pending_head[l]; e >= 0; e = pending[e].next) {
        patchTarget(pending[e].field, last_record_start);
      }
    }
    u8(0);  // end byte
    if (code.size() > kMaxScriptCodeSize) report(std::string(kCodeTooLong), true);
    if (result.script.strings.size() > kMaxImageStrings) {
      report(std::string(kTooManyStrings), true);
    }
    if (source_lines > kMaxSourceLines) report(std::string(kTooManyLines), true);
    // The line count leaves out the appended "@end".
    result.script.line_count = static_cast<std::uint16_t>(source_lines);
  }
};

}  // namespace

// Only single-byte a..z are changed; bytes of double-byte characters stay as they are even when
// they fall in that range, and the length does not change.
std::string upperCp932(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size();) {
    std::size_t len = charLength(out, i);
    if (len == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
    i += len;
  }
  return out;
}

std::vector<std::string> splitSourceLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // CR, LF and CRLF each end a line: "a\r\nb" gives "a" and "b", "a\n\nb" gives "a", "" and "b",
  // and a final newline adds no empty line.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    lines.emplace_back(bytes.substr(start, i - start));
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

Definitions readDefinitions(const std::vector<std::string>& def_lines) {
  Definitions defs;
  // Starts at index 1, so the first line is not read as a definition; only lines starting with '#'
  // and holding a tab count, split at the first tab.
  for (std::size_t i = 1; i < def_lines.size(); ++i) {
    const std::string& l = def_lines[i];
    if (l.empty() || l[0] != '#') continue;
    std::size_t tab = l.find('\t');
    if (tab == std::string::npos) continue;
    defs.pairs.emplace_back(l.substr(0, tab), l.substr(tab + 1));
  }
  return defs;
}

CompileResult compileSource(const std::vector<std::string>& lines, const Definitions& globals,
                            const CompileOptions& options) {
  Compiler c(globals, options);
  c.run(lines);
  return std::move(c.result);
}

}  // namespace velm
