#include "script/interpreter/expression.h"

#include <array>
#include <limits>

namespace velm {
namespace {

// acc (op) x with 32-bit wrap-around; the operator is one of the arithmetic
// tokens. Division truncates toward zero; by 0 it gives 0, as does the
// remainder by 0.
std::int32_t arithmetic(std::int32_t acc, std::uint8_t op, std::int32_t x) {
  const auto a = static_cast<std::uint32_t>(acc);
  const auto b = static_cast<std::uint32_t>(x);
  switch (op) {
    case expr::kSubtract:
      return static_cast<std::int32_t>(a - b);
    case expr::kMultiply:
      return static_cast<std::int32_t>(a * b);
    case expr::kDivide:
      if (x == 0) return 0;
      if (x == -1) return static_cast<std::int32_t>(0u - a);  // INT_MIN / -1 wraps
      return acc / x;
    case expr::kRemainder:
      if (x == 0 || x == -1) return 0;
      return acc % x;
    case expr::kBitAnd:
      return acc & x;
    case expr::kBitOr:
      return acc | x;
    default:
      return static_cast<std::int32_t>(a + b);
  }
}

Relation relationOf(std::uint8_t token, EvalMode mode) {
  switch (token) {
    case expr::kEqual:
      return mode == EvalMode::kAssignment ? Relation::kAssign : Relation::kEqual;
    case expr::kNotEqual:
      return Relation::kNotEqual;
    case expr::kGreater:
      return Relation::kGreater;
    case expr::kGreaterEqual:
      return Relation::kGreaterEqual;
    case expr::kLess:
      return Relation::kLess;
    default:
      return Relation::kLessEqual;
  }
}

// An open bracket: the index it collects and what it indexes.
struct Bracket {
  enum Kind : std::uint8_t {
    kIndex,   // X[i] as an operand: read X's code + i
    kTarget,  // X[i] as the assignment target: the target code grows by i
    kGroup,   // '[' after no variable: the contents count as one operand
  };
  std::int32_t base;
  std::int32_t index;
  std::uint8_t op;
  Kind kind;
};

// The working values of one evaluation.
struct Evaluator {
  Variables& vars;
  const ReportSink& sink;
  EvalMode mode;
  std::int32_t left;
  std::int32_t right = 0;
  std::uint8_t op = expr::kAdd;  // pending arithmetic operator; '+' when none
  Relation relation = Relation::kNone;
  enum class Verdict : std::uint8_t { kNone, kTrue, kFalse } verdict = Verdict::kNone;
  // Brackets 1..depth are open. Every '[' is a token, so the token limit
  // bounds the depth.
  int depth = 0;
  std::array<Bracket, expr::kMaxTokens + 1> brackets;
  // A variable read just before a '[': it becomes that bracket's base.
  bool base_pending = false;
  std::int32_t pending_base = 0;
  Bracket::Kind pending_kind = Bracket::kIndex;

  Evaluator(Variables& v, const ReportSink& s, EvalMode m)
      : vars(v), sink(s), mode(m), left(m == EvalMode::kAssignment ? -1 : 0) {}

  // Applies an operand: inside a bracket to its index, else to the left
  // accumulator before a relation and to the right one after it.
  void apply(std::int32_t operand) {
    if (depth > 0) {
      Bracket& b = brackets[depth];
      b.index = arithmetic(b.index, b.op, operand);
    } else if (relation == Relation::kNone) {
      left = arithmetic(left, op, operand);
    } else {
      right = arithmetic(right, op, operand);
    }
  }

  void setOperator(std::uint8_t token) {
    if (depth > 0) {
      brackets[depth].op = token;
    } else {
      op = token;
    }
  }

  void variable(std::int32_t code, bool bracket_follows) {
    if (mode == EvalMode::kAssignment && depth == 0 && left == -1) {
      left = code;
      if (bracket_follows) deferBase(code, Bracket::kTarget);
      return;
    }
    if (bracket_follows) {
      deferBase(code, Bracket::kIndex);
      return;
    }
    apply(readForExpression(vars, code, sink));
  }

  void deferBase(std::int32_t code, Bracket::Kind kind) {
    base_pending = true;
    pending_base = code;
    pending_kind = kind;
  }

  // A variable left waiting for a '[' that never came is an ordinary operand.
  void flushPendingBase() {
    if (!base_pending) return;
    base_pending = false;
    if (pending_kind == Bracket::kIndex) apply(readForExpression(vars, pending_base, sink));
  }

  void openBracket() {
    if (depth + 1 >= static_cast<int>(brackets.size())) return;
    Bracket b{0, 0, expr::kAdd, Bracket::kGroup};
    if (base_pending) {
      b.base = pending_base;
      b.kind = pending_kind;
      base_pending = false;
    }
    brackets[++depth] = b;
  }

  void closeBracket() {
    if (depth == 0) return;  // a stray ']' means nothing
    const Bracket b = brackets[depth--];
    switch (b.kind) {
      case Bracket::kTarget:
        left = arithmetic(left, expr::kAdd, b.index);
        break;
      case Bracket::kIndex:
        apply(readForExpression(vars, arithmetic(b.base, expr::kAdd, b.index), sink));
        break;
      case Bracket::kGroup:
        apply(b.index);
        break;
    }
  }

  void endClause(bool is_or) {
    base_pending = false;
    const bool holds = compare(left, right, relation, sink);
    if (is_or && holds) verdict = Verdict::kTrue;
    if (!is_or && !holds) verdict = Verdict::kFalse;
    left = 0;
    right = 0;
    relation = Relation::kNone;
    depth = 0;
    op = expr::kAdd;
  }

  bool finish() {
    flushPendingBase();
    while (depth > 0) closeBracket();
    if (mode == EvalMode::kAssignment) {
      writeVariable(vars, left, right, sink);
      return false;
    }
    if (verdict != Verdict::kNone) return verdict == Verdict::kTrue;
    return compare(left, right, relation, sink);
  }
};

std::int32_t littleEndian(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return static_cast<std::int32_t>(v);
}

}  // namespace

bool compare(std::int32_t left, std::int32_t right, Relation relation, const ReportSink& sink) {
  switch (relation) {
    case Relation::kNone:
      sink(VariableReport::kBadExpression);
      return false;
    case Relation::kEqual:
    case Relation::kAssign:
      return left == right;
    case Relation::kNotEqual:
      return left != right;
    case Relation::kGreater:
      return left > right;
    case Relation::kGreaterEqual:
      return left >= right;
    case Relation::kLess:
      return left < right;
    case Relation::kLessEqual:
      return left <= right;
  }
  return false;
}

bool evaluate(Variables& vars, std::span<const std::uint8_t> code, std::uint32_t& pc, EvalMode mode,
              const ReportSink& sink) {
  Evaluator ev(vars, sink, mode);
  const std::size_t size = code.size();
  std::size_t pos = pc;
  bool cut_short = false;
  for (int count = 0; count < expr::kMaxTokens; ++count) {
    if (pos >= size) {
      cut_short = true;
      break;
    }
    const std::uint8_t token = code[pos];
    if (token == expr::kEnd) {
      ++pos;
      break;
    }
    // Bytes of the token including the first; literals and variables carry
    // their value after it.
    std::size_t width = 1;
    if (token <= expr::kLastVariableByte || token == expr::kLiteral8) {
      width = 2;
    } else if (token == expr::kLiteral16) {
      width = 3;
    } else if (token == expr::kLiteral32) {
      width = 5;
    }
    if (size - pos < width) {
      cut_short = true;
      break;
    }
    const std::uint8_t* p = code.data() + pos;
    pos += width;
    if (token <= expr::kLastVariableByte) {
      const bool bracket_follows = pos < size && code[pos] == expr::kOpenBracket;
      ev.variable(token * 256 + p[1], bracket_follows);
      continue;
    }
    // A variable followed by '[' waits for it; the bracket opens next.
    if (token != expr::kOpenBracket) ev.flushPendingBase();
    switch (token) {
      case expr::kLiteral8:
        ev.apply(p[1]);
        break;
      case expr::kLiteral16:
        ev.apply(static_cast<std::int16_t>(littleEndian(p + 1, 2)));
        break;
      case expr::kLiteral32:
        ev.apply(littleEndian(p + 1, 4));
        break;
      case expr::kAdd:
      case expr::kSubtract:
      case expr::kMultiply:
      case expr::kDivide:
      case expr::kBitAnd:
      case expr::kBitOr:
      case expr::kRemainder:
        ev.setOperator(token);
        break;
      case expr::kEqual:
      case expr::kNotEqual:
      case expr::kGreater:
      case expr::kGreaterEqual:
      case expr::kLess:
      case expr::kLessEqual:
        // A relation inside brackets has no meaning for an index; only the
        // clause's own relation counts. The right side starts afresh: the
        // operator of the left side does not carry over, so V1*2=4 compares
        // V1*2 with 4 rather than with 0*4.
        if (ev.depth == 0) {
          ev.relation = relationOf(token, mode);
          ev.op = expr::kAdd;
        }
        break;
      case expr::kAnd:
      case expr::kOr:
        ev.endClause(token == expr::kOr);
        break;
      case expr::kOpenBracket:
        ev.openBracket();
        break;
      case expr::kCloseBracket:
        ev.closeBracket();
        break;
      default:
        break;
    }
  }
  if (cut_short) {
    sink(VariableReport::kBadExpression);
    pos = size;
  }
  pc = static_cast<std::uint32_t>(pos);
  return ev.finish();
}

}  // namespace velm
