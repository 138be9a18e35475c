// The expression token stream of compiled scripts and its evaluation, for
// conditions (IF, LOOP, option conditions) and assignments ('!' lines).
//
// Tokens:
//   0x00..0xEA  variable, 2 bytes: code = first byte * 256 + second byte
//   0xEB        literal 0..255 in the next byte
//   0xEC        literal, next 2 bytes signed 16-bit little-endian
//   0xED        literal, next 4 bytes signed 32-bit little-endian
//   0xEE..0xF4  + - * / bitwise-and bitwise-or %
//   0xF5..0xFA  = <> > >= < <=
//   0xFB 0xFC   logical and, logical or (between clauses)
//   0xFD 0xFE   [ ]  around an index
//   0xFF        end of expression
#pragma once

#include <cstdint>
#include <span>

#include "core/variables.h"

namespace velm {

namespace expr {
inline constexpr std::uint8_t kLastVariableByte = 0xEA;
inline constexpr std::uint8_t kLiteral8 = 0xEB;
inline constexpr std::uint8_t kLiteral16 = 0xEC;
inline constexpr std::uint8_t kLiteral32 = 0xED;
inline constexpr std::uint8_t kAdd = 0xEE;
inline constexpr std::uint8_t kSubtract = 0xEF;
inline constexpr std::uint8_t kMultiply = 0xF0;
inline constexpr std::uint8_t kDivide = 0xF1;
inline constexpr std::uint8_t kBitAnd = 0xF2;
inline constexpr std::uint8_t kBitOr = 0xF3;
inline constexpr std::uint8_t kRemainder = 0xF4;
inline constexpr std::uint8_t kEqual = 0xF5;
inline constexpr std::uint8_t kNotEqual = 0xF6;
inline constexpr std::uint8_t kGreater = 0xF7;
inline constexpr std::uint8_t kGreaterEqual = 0xF8;
inline constexpr std::uint8_t kLess = 0xF9;
inline constexpr std::uint8_t kLessEqual = 0xFA;
inline constexpr std::uint8_t kAnd = 0xFB;
inline constexpr std::uint8_t kOr = 0xFC;
inline constexpr std::uint8_t kOpenBracket = 0xFD;
inline constexpr std::uint8_t kCloseBracket = 0xFE;
inline constexpr std::uint8_t kEnd = 0xFF;
// Evaluation reads at most this many tokens of one expression.
inline constexpr int kMaxTokens = 256;
}  // namespace expr

// The relation of a clause. kAssign is '=' read in an assignment.
enum class Relation : std::uint8_t {
  kNone,
  kEqual,
  kNotEqual,
  kGreater,
  kGreaterEqual,
  kLess,
  kLessEqual,
  kAssign,
};

enum class EvalMode : std::uint8_t { kAssignment = 0, kCondition = 1 };

// left (relation) right. Without a relation the clause is malformed: reports
// kBadExpression and gives false.
bool compare(std::int32_t left, std::int32_t right, Relation relation, const ReportSink& sink = {});

// Evaluates the expression starting at code[pc] and leaves pc just after its
// end token. Tokens are taken strictly from left to right with no precedence
// (V1+2*3 is (V1+2)*3); each '&' or '|' settles a verdict from the clause
// before it, and the last clause decides only when no verdict was settled.
// In condition mode the result is the condition's truth. In assignment mode
// the first variable is the target, the value after '=' is written to it, and
// the result is false.
//
// X[i] is the variable whose code is X's code + i, read as one operand, the
// same for a target. Division and remainder by 0 give 0; arithmetic wraps at
// 32 bits. Evaluation stops after 256 tokens, or at the end of the code
// (reporting kBadExpression, pc then at code.size()), and the result is made
// from what was read.
bool evaluate(Variables& vars, std::span<const std::uint8_t> code, std::uint32_t& pc, EvalMode mode,
              const ReportSink& sink = {});

}  // namespace velm
