// Hand-built expression token streams for the interpreter tests, written
// byte by byte the way compiled scripts carry them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/variables.h"
#include "script/interpreter/expression.h"

namespace velm::test {

using Bytes = std::vector<std::uint8_t>;

// One token's bytes.
struct Tok {
  Bytes bytes;
};

// Variable codes by bank letter and number.
constexpr std::int32_t V(int n) { return kCodeV + n; }
constexpr std::int32_t B(int n) { return kCodeB + n; }
constexpr std::int32_t F(int n) { return kCodeF + n; }
constexpr std::int32_t E(int n) { return kCodeE + n; }
constexpr std::int32_t D(int n) { return kCodeD + n; }
constexpr std::int32_t R(int n) { return kCodeR + n; }
constexpr std::int32_t S(int n) { return kCodeS + n; }
constexpr std::int32_t L(int n) { return kCodeL + n; }
constexpr std::int32_t G(int n) { return kCodeG + n; }
constexpr std::int32_t Q(int n) { return kCodeConstant + n; }

// A variable token: the code big-endian.
inline Tok var(std::int32_t code) {
  return {{static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)}};
}

// A literal in its shortest form, the value little-endian.
inline Tok lit(std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  if (value >= 0 && value <= 255) return {{expr::kLiteral8, static_cast<std::uint8_t>(u)}};
  if (value >= -32768 && value <= 32767) {
    return {{expr::kLiteral16, static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8)}};
  }
  return {{expr::kLiteral32, static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
           static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)}};
}

inline Tok tok(std::uint8_t token) { return {{token}}; }

inline const Tok kPlus = tok(expr::kAdd);
inline const Tok kMinus = tok(expr::kSubtract);
inline const Tok kTimes = tok(expr::kMultiply);
inline const Tok kDiv = tok(expr::kDivide);
inline const Tok kMod = tok(expr::kRemainder);
inline const Tok kBitAnd = tok(expr::kBitAnd);
inline const Tok kBitOr = tok(expr::kBitOr);
inline const Tok kEq = tok(expr::kEqual);
inline const Tok kNe = tok(expr::kNotEqual);
inline const Tok kGt = tok(expr::kGreater);
inline const Tok kGe = tok(expr::kGreaterEqual);
inline const Tok kLt = tok(expr::kLess);
inline const Tok kLe = tok(expr::kLessEqual);
inline const Tok kAnd = tok(expr::kAnd);
inline const Tok kOr = tok(expr::kOr);
inline const Tok kOpen = tok(expr::kOpenBracket);
inline const Tok kClose = tok(expr::kCloseBracket);
inline const Tok kEndTok = tok(expr::kEnd);

// The tokens without an end token.
inline Bytes raw(std::initializer_list<Tok> toks) {
  Bytes out;
  for (const Tok& t : toks) out.insert(out.end(), t.bytes.begin(), t.bytes.end());
  return out;
}

// The tokens followed by the end token.
inline Bytes stream(std::initializer_list<Tok> toks) {
  Bytes out = raw(toks);
  out.push_back(expr::kEnd);
  return out;
}

}  // namespace velm::test
