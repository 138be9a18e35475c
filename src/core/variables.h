// The script variable banks and the three ways of reaching an element: read
// as a command operand, read inside an expression, write.
//
// Every element of every bank is named by one variable code:
//   V    0 ..  9999   signed 16-bit        code n
//   B    0 .. 29999   unsigned 8-bit       10000 + n
//   F    0 ..  9999   flag                 40000 + n
//   E    0 ..   999   flag (sticky)        50000 + n
//   D    0 ..   999   signed 32-bit        51000 + n
//   R    0 ..   999   signed 32-bit        52000 + n
//   S    0 ..   999   signed 32-bit        53000 + n  (engine system variables)
//   L    0 ..   999   signed 16-bit        54000 + n  (10 rows of 100)
//   G    0 ..    99   signed 32-bit        55000 + n  (player settings)
// Codes from 55100 on are not elements: as a command operand, 55100 + n is the
// constant n (0..9999); inside an expression, 55100 + n is the random operand
// Qn, a number in 0 .. n-1.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velm {

inline constexpr std::int32_t kCodeV = 0;
inline constexpr std::int32_t kCodeB = 10000;
inline constexpr std::int32_t kCodeF = 40000;
inline constexpr std::int32_t kCodeE = 50000;
inline constexpr std::int32_t kCodeD = 51000;
inline constexpr std::int32_t kCodeR = 52000;
inline constexpr std::int32_t kCodeS = 53000;
inline constexpr std::int32_t kCodeL = 54000;
inline constexpr std::int32_t kCodeG = 55000;
// First code past the banks: constants (command operands) and Q (expressions).
inline constexpr std::int32_t kCodeConstant = 55100;
// Command-operand constants are 55100 + n for n up to 9999.
inline constexpr std::int32_t kCodeConstantEnd = kCodeConstant + 10000;
// The largest n of the random operand Qn. The script compiler accepts Q1 up
// to and including this bound, and the evaluator honours every code it can
// emit for them, so the two sides agree.
inline constexpr std::int32_t kRandomOperandMax = 1900;
inline constexpr std::int32_t kCodeRandomEnd = kCodeConstant + kRandomOperandMax + 1;
// An operand field holding no variable.
inline constexpr std::uint16_t kNoVariable = 0xFFFF;

inline constexpr int kVCount = 10000;
inline constexpr int kBCount = 30000;
inline constexpr int kFCount = 10000;
inline constexpr int kECount = 1000;
inline constexpr int kDCount = 1000;
inline constexpr int kRCount = 1000;
inline constexpr int kSCount = 1000;
inline constexpr int kLRows = 10;
inline constexpr int kLRowLength = 100;
inline constexpr int kLCount = kLRows * kLRowLength;
inline constexpr int kGCount = 100;

// E999: the game has been cleared once.
inline constexpr int kGameClearedFlag = 999;

// The banks. Flags are packed 8 to a byte: flag n is bit (n mod 8) of byte
// n / 8. The arrays have the widths and order the save files use, so the save
// data can copy them element by element. `random_state` is the generator of
// the random operand; seed it with seedRandom for reproducible runs.
struct Variables {
  std::array<std::int16_t, kVCount> v{};
  std::array<std::uint8_t, kBCount> b{};
  std::array<std::uint8_t, kFCount / 8> f{};
  std::array<std::uint8_t, kECount / 8> e{};
  std::array<std::int32_t, kDCount> d{};
  std::array<std::int32_t, kRCount> r{};
  std::array<std::int32_t, kSCount> s{};
  std::array<std::int16_t, kLCount> l{};  // row r, column c at r * 100 + c
  std::array<std::int32_t, kGCount> g{};
  std::uint64_t random_state = 0;
};

// What a variable access or an evaluation found wrong. Each goes to the
// script report (kind 1) with the text of reportText.
enum class VariableReport : std::uint8_t {
  kOutOfRange,     // a code outside every bank
  kBadExpression,  // a condition without a relation, or a token stream cut short
};

// The report text in code page 932: "変数範囲外エラー" or "式がおかしい".
std::string_view reportText(VariableReport report);

// Where reports go. An empty sink drops them.
struct ReportSink {
  void (*report)(void* context, VariableReport report) = nullptr;
  void* context = nullptr;
  void operator()(VariableReport r) const {
    if (report) report(context, r);
  }
};

// GAMEINIT's clearing: V, B, F, D, R, S and L become 0. E and G (kept in the
// persistent data) are left as they are.
void clearGameVariables(Variables& vars);

// Restarts the random operand's generator from a seed; the same seed gives
// the same sequence.
void seedRandom(Variables& vars, std::uint64_t seed);
// A pseudo-random number in 0 .. bound-1 from the banks' generator; 0 when
// bound is 0 or negative.
std::int32_t randomBelow(Variables& vars, std::int32_t bound);

// Flag n of a packed flag bank (F or E); n must be in range.
bool flagBit(std::span<const std::uint8_t> bank, int n);

// The value of a command operand: a bank element (flags give 0 or 1, 8- and
// 16-bit elements are widened) or, for 55100 .. 65099, the constant
// code - 55100. Any other code reports kOutOfRange and gives 0.
std::int32_t readOperand(const Variables& vars, std::int32_t code, const ReportSink& sink = {});

// The value of an operand inside an expression: a bank element as for
// readOperand, or for 55100 + n (n up to kRandomOperandMax) a random number in
// 0 .. n-1, where Q0 gives 0. Any other code reports kOutOfRange and gives 0.
std::int32_t readForExpression(Variables& vars, std::int32_t code, const ReportSink& sink = {});

// Stores a value: V and L keep the low 16 bits, B the low 8 bits, D, R, S and
// G the whole value; F is set by non-zero and cleared by 0; E is set by
// non-zero and left as it is by 0. Any code outside the banks changes nothing,
// reports kOutOfRange and returns true (failed).
bool writeVariable(Variables& vars, std::int32_t code, std::int32_t value,
                   const ReportSink& sink = {});

// Reads the 16-bit little-endian variable code of a command operand at pc and
// gives its readOperand value, advancing pc by 2. When the field would reach
// past the code, gives nullopt and leaves pc unchanged.
std::optional<std::int32_t> readOperandAt(const Variables& vars, std::span<const std::uint8_t> code,
                                          std::uint32_t& pc, const ReportSink& sink = {});

// The S bank (SystemVar names) and the G bank (Setting names) by element:
// the one way the engine reads and writes them. An index outside the bank
// reads 0 and is not written.
std::int32_t systemVariable(const Variables& vars, int index);
void setSystemVariable(Variables& vars, int index, std::int32_t value);
std::int32_t settingValue(const Variables& vars, int index);
void setSettingValue(Variables& vars, int index, std::int32_t value);

}  // namespace velm
