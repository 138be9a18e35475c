/*
 * Exercises the expression evaluator: compare over each relation, and evaluate on token streams
 * built with the builder helpers in condition and assignment modes. Each case starts from a fresh
 * fixture bank set, and run wraps evaluate with a Reports collector, returning the verdict, the
 * advanced pc and every report raised. The cases pin down strict left-to-right arithmetic with no
 * precedence, wrapping 32-bit results, zero for division by zero, how & and | clauses combine,
 * bracket indexing, the 256-token cap and the handling of streams that end early.
 */
#include "script/interpreter/expression.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "interpreter/expression_builder.h"

namespace velm {
namespace {

using namespace velm::test;

// Adapts a vector to ReportSink's function-plus-context form: the captureless lambda converts to a
// plain function and casts the context back to this Reports, so the object must outlive every call
// made through the sink.
struct Reports {
  std::vector<VariableReport> list;
  ReportSink sink() {
    return {[](void* c, VariableReport r) { static_cast<Reports*>(c)->list.push_back(r); }, this};
  }
};

// A fresh bank set with V1 = 1, V2 = 2, V3 = 3, V4 = 4, V10 = 10 and
// V11..V13 = 110..130.
std::unique_ptr<Variables> fixture() {
  auto vars = std::make_unique<Variables>();
  for (int i = 1; i <= 4; ++i) writeVariable(*vars, V(i), i);
  writeVariable(*vars, V(10), 10);
  // (i - 10) * 10 + 100 gives 110, 120 and 130 for i = 11..13, so V10[k] reads 100 + 10k for k
  // from 1 to 3.
  for (int i = 11; i <= 13; ++i) writeVariable(*vars, V(i), (i - 10) * 10 + 100);
  return vars;
}

struct Eval {
  bool result;
  std::uint32_t pc;
  std::vector<VariableReport> reports;
};

// evaluate advances pc in place, so this copy is returned to show how far the stream was consumed;
// pc defaults to the stream's start.
Eval run(Variables& vars, const Bytes& code, EvalMode mode, std::uint32_t pc = 0) {
  Reports reports;
  const bool r = evaluate(vars, code, pc, mode, reports.sink());
  return {r, pc, reports.list};
}

TEST(Compare, EveryRelation) {
  struct Case {
    Relation relation;
    std::int32_t left, right;
    bool expected;
  };
  // kAssign is expected to compare as equality, and the INT32_MIN/INT32_MAX pair checks that
  // ordering holds at the extremes of the range.
  const Case cases[] = {
      {Relation::kEqual, 3, 3, true},
      {Relation::kEqual, 3, 4, false},
      {Relation::kAssign, 3, 3, true},
      {Relation::kAssign, -3, 3, false},
      {Relation::kNotEqual, 3, 4, true},
      {Relation::kNotEqual, 4, 4, false},
      {Relation::kGreater, 5, 4, true},
      {Relation::kGreater, 4, 4, false},
      {Relation::kGreaterEqual, 4, 4, true},
      {Relation::kGreaterEqual, 3, 4, false},
      {Relation::kLess, -5, 4, true},
      {Relation::kLess, 4, 4, false},
      {Relation::kLessEqual, 4, 4, true},
      {Relation::kLessEqual, 5, 4, false},
      {Relation::kLess, INT32_MIN, INT32_MAX, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.relation)) + ": " + std::to_string(c.left) +
                 " vs " + std::to_string(c.right));
    Reports reports;
    EXPECT_EQ(compare(c.left, c.right, c.relation, reports.sink()), c.expected);
    EXPECT_TRUE(reports.list.empty());
  }
  Reports reports;
  // kNone is not a relation: it yields false and exactly one kBadExpression report.
  EXPECT_FALSE(compare(0, 0, Relation::kNone, reports.sink()));
  EXPECT_EQ(reports.list, std::vector{VariableReport::kBadExpression});
}

// Conditions over the fixture's values.
TEST(Evaluate, Conditions) {
  struct Case {
    const char* text;
    Bytes code;
    bool expected;
  };
  // Operators apply strictly left to right as tokens arrive: V1+2*3 is (1+2)*3 and V10-V4/2 is
  // (10-4)/2. An operand after an operand uses the last operator again, or '+' if none came, so
  // 2*3 4 is 24. Across the clause cases, a false clause before '&' sets the verdict false, a true
  // clause before '|' sets it true, and the last clause decides only when no earlier one has set
  // it.
  const Case cases[] = {
      {"V1=1", stream({var(V(1)), kEq, lit(1)}), true},
      {"V1=2", stream({var(V(1)), kEq, lit(2)}), false},
      {"V0=V0 (always true)", stream({var(V(0)), kEq, var(V(0))}), true},
      {"V1+2*3=9 (no precedence)", stream({var(V(1)), kPlus, lit(2), kTimes, lit(3), kEq, lit(9)}),
       true},
      {"V10-V4/2=3", stream({var(V(10)), kMinus, var(V(4)), kDiv, lit(2), kEq, lit(3)}), true},
      {"V10%V3=1", stream({var(V(10)), kMod, var(V(3)), kEq, lit(1)}), true},
      {"-7/2=-3 (truncates)", stream({lit(-7), kDiv, lit(2), kEq, lit(-3)}), true},
      {"-7%2=-1", stream({lit(-7), kMod, lit(2), kEq, lit(-1)}), true},
      {"V10 bitand 6 = 2", stream({var(V(10)), kBitAnd, lit(6), kEq, lit(2)}), true},
      {"V10 bitor 5 = 15", stream({var(V(10)), kBitOr, lit(5), kEq, lit(15)}), true},
      {"two operands without operator add: V1 V2 = 3", stream({var(V(1)), var(V(2)), kEq, lit(3)}),
       true},
      {"operator stays pending: 2*3 4 = 24", stream({lit(2), kTimes, lit(3), lit(4), kEq, lit(24)}),
       true},
      {"right side collects: 9 = V1+2*3",
       stream({lit(9), kEq, var(V(1)), kPlus, lit(2), kTimes, lit(3)}), true},
      {"a relation starts the right side afresh: V2*2=4",
       stream({var(V(2)), kTimes, lit(2), kEq, lit(4)}), true},
      {"... and after it: V4-1=3", stream({var(V(4)), kMinus, lit(1), kEq, lit(3)}), true},
      {"V1<>1", stream({var(V(1)), kNe, lit(1)}), false},
      {"V2>1", stream({var(V(2)), kGt, lit(1)}), true},
      {"V2>=3", stream({var(V(2)), kGe, lit(3)}), false},
      {"V2<3", stream({var(V(2)), kLt, lit(3)}), true},
      {"V2<=1", stream({var(V(2)), kLe, lit(1)}), false},
      {"16-bit literal", stream({lit(-300), kEq, lit(-300)}), true},
      {"32-bit literal", stream({lit(100000), kMinus, lit(99999), kEq, var(V(1))}), true},
      {"division by 0 gives 0", stream({var(V(10)), kDiv, lit(0), kEq, lit(0)}), true},
      {"remainder by 0 gives 0", stream({var(V(10)), kMod, lit(0), kEq, lit(0)}), true},
      {"division by 0 then more: V10/0+5=5",
       stream({var(V(10)), kDiv, lit(0), kPlus, lit(5), kEq, lit(5)}), true},
      {"min / -1 wraps to min", stream({lit(INT32_MIN), kDiv, lit(-1), kEq, lit(INT32_MIN)}), true},
      {"min % -1 is 0", stream({lit(INT32_MIN), kMod, lit(-1), kEq, lit(0)}), true},
      {"addition wraps", stream({lit(INT32_MAX), kPlus, lit(1), kEq, lit(INT32_MIN)}), true},
      {"multiplication wraps", stream({lit(65536), kTimes, lit(65536), kEq, lit(0)}), true},
      // Clauses.
      {"V1=1 & V2=2", stream({var(V(1)), kEq, lit(1), kAnd, var(V(2)), kEq, lit(2)}), true},
      {"V1=1 & V2=9", stream({var(V(1)), kEq, lit(1), kAnd, var(V(2)), kEq, lit(9)}), false},
      {"V1=9 & V2=2", stream({var(V(1)), kEq, lit(9), kAnd, var(V(2)), kEq, lit(2)}), false},
      {"V1=9 | V2=2", stream({var(V(1)), kEq, lit(9), kOr, var(V(2)), kEq, lit(2)}), true},
      {"V1=1 | V2=9", stream({var(V(1)), kEq, lit(1), kOr, var(V(2)), kEq, lit(9)}), true},
      {"V1=9 | V2=9", stream({var(V(1)), kEq, lit(9), kOr, var(V(2)), kEq, lit(9)}), false},
      {"V1=9 & V2=2 | V3=3: '|' overrides the false verdict",
       stream({var(V(1)), kEq, lit(9), kAnd, var(V(2)), kEq, lit(2), kOr, var(V(3)), kEq, lit(3)}),
       true},
      {"V1=9 & V2=9 | V3=3: the verdict is fixed, the last clause does not decide",
       stream({var(V(1)), kEq, lit(9), kAnd, var(V(2)), kEq, lit(9), kOr, var(V(3)), kEq, lit(3)}),
       false},
      {"V1=1 | V2=9 & V3=9: a later false verdict overrides",
       stream({var(V(1)), kEq, lit(1), kOr, var(V(2)), kEq, lit(9), kAnd, var(V(3)), kEq, lit(9)}),
       false},
      {"clause resets the accumulators: V1=1 & 2=2",
       stream({var(V(1)), kEq, lit(1), kAnd, lit(2), kEq, lit(2)}), true},
      {"clause resets the operator: V1*1=1 & 2=2",
       stream({var(V(1)), kTimes, lit(1), kEq, lit(1), kAnd, lit(2), kEq, lit(2)}), true},
      // Indexing: X[i] is the variable whose code is X's code + i.
      {"V10[2]=120", stream({var(V(10)), kOpen, lit(2), kClose, kEq, lit(120)}), true},
      {"V10[V1+1]=120",
       stream({var(V(10)), kOpen, var(V(1)), kPlus, lit(1), kClose, kEq, lit(120)}), true},
      {"V10[V1]*2+1=221",
       stream({var(V(10)), kOpen, var(V(1)), kClose, kTimes, lit(2), kPlus, lit(1), kEq, lit(221)}),
       true},
      {"1+V10[3]=131 (index applied with the pending operator)",
       stream({lit(1), kPlus, var(V(10)), kOpen, lit(3), kClose, kEq, lit(131)}), true},
      {"V3=V10[V2[-1]] (nested: V2[-1] is V1)",
       stream({var(V(3)), kEq, lit(100), kPlus, var(V(10)), kOpen, var(V(2)), kOpen, lit(-1),
               kClose, kClose, kMinus, lit(207)}),
       true},
      {"V10[0]=V10", stream({var(V(10)), kOpen, lit(0), kClose, kEq, var(V(10))}), true},
      {"a relation inside brackets is ignored: V10[1=1]=120",
       stream({var(V(10)), kOpen, lit(1), kEq, lit(1), kClose, kEq, lit(120)}), true},
      {"'[' after no variable groups: 2*[1+2]=6",
       stream({lit(2), kTimes, kOpen, lit(1), kPlus, lit(2), kClose, kEq, lit(6)}), true},
      {"a stray ']' is ignored", stream({var(V(1)), kClose, kEq, lit(1)}), true},
      {"unclosed bracket closes at the end: V10[1=110",
       stream({lit(110), kEq, var(V(10)), kOpen, lit(1)}), true},
  };
  // Each case must consume the whole stream, end token included, and raise no report, so a passing
  // verdict never comes from an early stop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto vars = fixture();
    const Eval e = run(*vars, c.code, EvalMode::kCondition);
    EXPECT_EQ(e.result, c.expected);
    EXPECT_EQ(e.pc, c.code.size());
    EXPECT_TRUE(e.reports.empty());
  }
}

TEST(Evaluate, ConditionWithoutRelationIsFalseAndReported) {
  struct Case {
    const char* text;
    Bytes code;
    std::vector<VariableReport> reports;
  };
  // A clause with no relation counts as false and reports kBadExpression once; an empty stream,
  // which is only the end token, behaves the same.
  const Case cases[] = {
      {"V1", stream({var(V(1))}), {VariableReport::kBadExpression}},
      {"empty", stream({}), {VariableReport::kBadExpression}},
      // The '&' compares a clause without relation (false, report); the
      // verdict is then false whatever follows.
      {"V1 & V1=1",
       stream({var(V(1)), kAnd, var(V(1)), kEq, lit(1)}),
       {VariableReport::kBadExpression}},
      {"V1=1 & V1",
       stream({var(V(1)), kEq, lit(1), kAnd, var(V(1))}),
       {VariableReport::kBadExpression}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto vars = fixture();
    const Eval e = run(*vars, c.code, EvalMode::kCondition);
    EXPECT_FALSE(e.result);
    EXPECT_EQ(e.pc, c.code.size());
    EXPECT_EQ(e.reports, c.reports);
  }
}

TEST(Evaluate, OutOfRangeOperandsReadAsZero) {
  auto vars = fixture();
  // Q1901 and code 0xEAFF inside an expression name nothing.
  const Bytes code = stream({var(Q(1901)), kPlus, var(0xEAFF), kEq, lit(0)});
  // Both operands read as 0, so their sum equals 0, and each raises its own kOutOfRange in order.
  const Eval e = run(*vars, code, EvalMode::kCondition);
  EXPECT_TRUE(e.result);
  EXPECT_EQ(e.reports, (std::vector{VariableReport::kOutOfRange, VariableReport::kOutOfRange}));
}

TEST(Evaluate, RandomOperand) {
  auto vars = fixture();
  seedRandom(*vars, 99);
  // After seedRandom, Q(n) is expected to read a draw in 0..n-1, Q0 reads 0 and Q1900 is still in
  // range, while Q1901 was out of range above; the 200 rounds check these bounds across many
  // draws.
  const Bytes in_range = stream({var(Q(10)), kLt, lit(10), kAnd, var(Q(10)), kGe, lit(0)});
  const Bytes q0 = stream({var(Q(0)), kEq, lit(0)});
  const Bytes q1900 = stream({var(Q(1900)), kLt, lit(1900)});
  for (int i = 0; i < 200; ++i) {
    EXPECT_TRUE(run(*vars, in_range, EvalMode::kCondition).result);
    EXPECT_TRUE(run(*vars, q0, EvalMode::kCondition).result);
    EXPECT_TRUE(run(*vars, q1900, EvalMode::kCondition).result);
  }
  // Some draw of Q10 is not 0: the operand really is random, not the
  // constant reading of the code.
  const Bytes nonzero = stream({var(Q(10)), kNe, lit(0)});
  bool any = false;
  for (int i = 0; i < 50; ++i) any |= run(*vars, nonzero, EvalMode::kCondition).result;
  EXPECT_TRUE(any);
}

TEST(Evaluate, Assignments) {
  struct Case {
    const char* text;
    Bytes code;
    std::int32_t target;
    std::int32_t expected;
  };
  // Stored values follow each bank's width: B5=300 keeps 300 mod 256 = 44, and V1=40000 wraps to
  // 40000 - 65536 = -25536. D3 gets (0 - 10) * 100000 by left-to-right order, indexed targets add
  // the index to the target's code before writing, and a target with no '=' receives 0.
  const Case cases[] = {
      {"!V5=V1+2*3", stream({var(V(5)), kEq, var(V(1)), kPlus, lit(2), kTimes, lit(3)}), V(5), 9},
      {"!B5=300", stream({var(B(5)), kEq, lit(300)}), B(5), 44},
      {"!V1=40000", stream({var(V(1)), kEq, lit(40000)}), V(1), -25536},
      {"!F10=0 clears", stream({var(F(10)), kEq, lit(0)}), F(10), 0},
      {"!E10=0 keeps", stream({var(E(10)), kEq, lit(0)}), E(10), 1},
      {"!D3=-V10*100000", stream({var(D(3)), kEq, lit(0), kMinus, var(V(10)), kTimes, lit(100000)}),
       D(3), -1000000},
      {"!V1=V1+1", stream({var(V(1)), kEq, var(V(1)), kPlus, lit(1)}), V(1), 2},
      {"!G5=V10/0", stream({var(G(5)), kEq, var(V(10)), kDiv, lit(0)}), G(5), 0},
      {"!V10[2]=5 writes V12", stream({var(V(10)), kOpen, lit(2), kClose, kEq, lit(5)}), V(12), 5},
      {"!V10[V3]=V10[V1] writes V13 := V11",
       stream({var(V(10)), kOpen, var(V(3)), kClose, kEq, var(V(10)), kOpen, var(V(1)), kClose}),
       V(13), 110},
      {"!S0[V2+1]=7 writes S3",
       stream({var(S(0)), kOpen, var(V(2)), kPlus, lit(1), kClose, kEq, lit(7)}), S(3), 7},
      {"!V4 without '=' writes 0", stream({var(V(4))}), V(4), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto vars = fixture();
    // F10 and E10 start at 1 so that writing 0 visibly clears F10, while E10 is expected to keep
    // its 1.
    writeVariable(*vars, F(10), 1);
    writeVariable(*vars, E(10), 1);
    const Eval e = run(*vars, c.code, EvalMode::kAssignment);
    // In assignment mode the result is expected to be false in every case, whatever is stored.
    EXPECT_FALSE(e.result);
    EXPECT_EQ(e.pc, c.code.size());
    EXPECT_TRUE(e.reports.empty());
    EXPECT_EQ(readOperand(*vars, c.target), c.expected);
  }
}

TEST(Evaluate, AssignmentTouchesOnlyItsTarget) {
  auto vars = fixture();
  const auto before = std::make_unique<Variables>(*vars);
  // V12 := V10 + 1 = 11; restoring V12 afterwards lets whole-bank equality show that nothing else
  // in the v and s banks changed.
  const Bytes code = stream({var(V(10)), kOpen, lit(2), kClose, kEq, var(V(10)), kPlus, lit(1)});
  run(*vars, code, EvalMode::kAssignment);
  EXPECT_EQ(vars->v[12], 11);
  vars->v[12] = before->v[12];
  EXPECT_EQ(vars->v, before->v);
  EXPECT_EQ(vars->s, before->s);
}

TEST(Evaluate, AssignmentToCodeOutsideTheBanksIsReported) {
  auto vars = fixture();
  const auto before = std::make_unique<Variables>(*vars);
  // Q3 reads as a random operand, not a stored variable, so the write is refused with kOutOfRange
  // and the g and v banks stay as they were.
  const Bytes code = stream({var(Q(3)), kEq, lit(1)});
  const Eval e = run(*vars, code, EvalMode::kAssignment);
  EXPECT_EQ(e.reports, std::vector{VariableReport::kOutOfRange});
  EXPECT_EQ(vars->g, before->g);
  EXPECT_EQ(vars->v, before->v);
}

TEST(Evaluate, StartsAtPcAndStopsAfterEndToken) {
  auto vars = fixture();
  // Two expressions back to back, then a record's worth of other bytes.
  Bytes code = {0x12, 0x34};
  const std::uint32_t start = static_cast<std::uint32_t>(code.size());
  const Bytes first = stream({var(V(1)), kEq, lit(1)});
  const Bytes second = stream({var(V(2)), kEq, lit(1)});
  code.insert(code.end(), first.begin(), first.end());
  code.insert(code.end(), second.begin(), second.end());
  code.push_back(0x00);
  // Starting at byte 2, the first call stops right after the first end token (V1=1, true) and
  // leaves pc where the second call resumes (V2=1, false); the trailing 0x00 is never read.
  std::uint32_t pc = start;
  EXPECT_TRUE(evaluate(*vars, code, pc, EvalMode::kCondition));
  EXPECT_EQ(pc, start + first.size());
  EXPECT_FALSE(evaluate(*vars, code, pc, EvalMode::kCondition));
  EXPECT_EQ(pc, start + first.size() + second.size());
}

TEST(Evaluate, StopsAfter256Tokens) {
  // !V1 = 1 1 1 ... : the target and '=' are two tokens, each literal one
  // more and adds 1 under the pending '+'. With n literals and an end token,
  // n + 3 tokens in all.
  struct Case {
    int literals;
    std::int32_t stored;
    bool reaches_end;
  };
  // 253 literals make 2 + 253 + 1 = 256 tokens, so the end is reached and V1 = 253. From 254
  // literals on, evaluation stops after 256 tokens (the target, '=' and 254 literals) before any
  // end token, storing 254 with no report.
  const Case cases[] = {
      {253, 253, true},   // 256 tokens with the end token
      {254, 254, false},  // the end token would be the 257th
      {400, 254, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literals);
    auto vars = fixture();
    Bytes code = raw({var(V(1)), kEq});
    for (int i = 0; i < c.literals; ++i) code.insert(code.end(), {expr::kLiteral8, 1});
    code.push_back(expr::kEnd);
    const Eval e = run(*vars, code, EvalMode::kAssignment);
    EXPECT_EQ(readOperand(*vars, V(1)), c.stored);
    // A capped stream stops after 2 bytes for V1, 1 for '=' and 2 per literal: 2 + 1 + 254*2 =
    // 511.
    EXPECT_EQ(e.pc, c.reaches_end ? code.size() : 2u + 1u + 254u * 2u);
    EXPECT_TRUE(e.reports.empty());
  }
}

TEST(Evaluate, StreamsCutShortAreReportedAndStopAtTheEnd) {
  // Every proper prefix of a valid condition: no end token, or a token whose
  // value bytes are missing.
  const Bytes full =
      stream({var(V(10)), kOpen, lit(1), kClose, kEq, lit(-300), kOr, var(V(1)), kEq, lit(100000)});
  for (std::size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    auto vars = fixture();
    const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    const Eval e = run(*vars, cut, EvalMode::kCondition);
    // pc stops exactly at the data's end, and ASSERT keeps front() from reading an empty list.
    EXPECT_EQ(e.pc, n);
    ASSERT_FALSE(e.reports.empty());
    EXPECT_EQ(e.reports.front(), VariableReport::kBadExpression);
  }
  // A pc at or past the end.
  auto vars = fixture();
  // A start pc of 1000 lies past the end: the result is false and pc is clamped to the stream
  // size.
  const Eval past = run(*vars, full, EvalMode::kCondition, 1000);
  EXPECT_FALSE(past.result);
  EXPECT_EQ(past.pc, full.size());
}

}  // namespace
}  // namespace velm
