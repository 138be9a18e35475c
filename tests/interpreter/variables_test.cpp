/*
 * Checks the variable store that scripts reach through integer codes: nine banks numbered end to
 * end, each keeping its own width, followed by a range of constant codes. Each test builds a fresh
 * Variables, writes through writeVariable and reads back through readOperand, which gives a
 * constant code its own value, or readForExpression, which gives a random number below it.
 * Problems arrive through a ReportSink as a function plus the context pointer it was built with,
 * and writeVariable returns true when it refused a code.
 */
#include "core/variables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "interpreter/expression_builder.h"
#include "platform/cp932.h"

namespace velm {
namespace {

using test::B;
using test::D;
using test::E;
using test::F;
using test::G;
using test::L;
using test::Q;
using test::R;
using test::S;
using test::V;

// Collects the reports of one test.
struct Reports {
  std::vector<VariableReport> list;
  // The lambda captures nothing, so it converts to the sink's plain function pointer; this object
  // is the context and must outlive every call made through the sink.
  ReportSink sink() {
    return {[](void* c, VariableReport r) { static_cast<Reports*>(c)->list.push_back(r); }, this};
  }
};

// Only the nine banks are compared, not the random generator state, which a random draw from a
// constant code advances.
bool sameBanks(const Variables& a, const Variables& b) {
  return a.v == b.v && a.b == b.b && a.f == b.f && a.e == b.e && a.d == b.d && a.r == b.r &&
         a.s == b.s && a.l == b.l && a.g == b.g;
}

TEST(Variables, ReportTextsAreCp932) {
  // reportText gives code page 932 bytes, so each is converted to UTF-8 before the comparison.
  EXPECT_EQ(cp932ToUtf8(reportText(VariableReport::kOutOfRange)), "変数範囲外エラー");
  EXPECT_EQ(cp932ToUtf8(reportText(VariableReport::kBadExpression)), "式がおかしい");
}

// Every bank: its first and last element, stored and read back with the
// bank's width.
TEST(Variables, WritesKeepEachBanksWidth) {
  struct Case {
    const char* name;
    std::int32_t code;
    std::int32_t written;
    std::int32_t read;
  };
  // Read values follow from the widths: V and L keep the low 16 bits signed, so 40000 reads as
  // 40000 - 65536 = -25536; B keeps the low 8 bits unsigned, so 300 reads as 44 and -1 as 255; F
  // and E store any nonzero value as 1; D holds both int32 limits.
  const Case cases[] = {
      {"V1 = 40000", V(1), 40000, -25536},
      {"V0 = -1", V(0), -1, -1},
      {"V9999 = 32767", V(9999), 32767, 32767},
      {"V2 = 65536 + 7", V(2), 65543, 7},
      {"B5 = 300", B(5), 300, 44},
      {"B0 = -1", B(0), -1, 255},
      {"B29999 = 255", B(29999), 255, 255},
      {"F0 = 5", F(0), 5, 1},
      {"F9999 = -1", F(9999), -1, 1},
      {"E0 = 1", E(0), 1, 1},
      {"E999 = 2", E(999), 2, 1},
      {"D0 = min", D(0), INT32_MIN, INT32_MIN},
      {"D999 = max", D(999), INT32_MAX, INT32_MAX},
      {"R0 = -70000", R(0), -70000, -70000},
      {"R999 = 123456", R(999), 123456, 123456},
      {"S0 = 9", S(0), 9, 9},
      {"S999 = -5", S(999), -5, -5},
      {"L0 = 70000", L(0), 70000, 4464},
      {"L999 = -2", L(999), -2, -2},
      {"G0 = 100000", G(0), 100000, 100000},
      {"G99 = -100000", G(99), -100000, -100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto vars = std::make_unique<Variables>();
    Reports reports;
    EXPECT_FALSE(writeVariable(*vars, c.code, c.written, reports.sink()));
    EXPECT_EQ(readOperand(*vars, c.code, reports.sink()), c.read);
    EXPECT_EQ(readForExpression(*vars, c.code, reports.sink()), c.read);
    EXPECT_TRUE(reports.list.empty());
  }
}

TEST(Variables, BanksDoNotOverlap) {
  // Writing the last element of one bank leaves the first of the next alone.
  const std::int32_t boundaries[] = {B(0), F(0), E(0), D(0), R(0), S(0), L(0), G(0)};
  // first - 1 is the last code of the previous bank; writing 0 there after setting first shows
  // that clearing does not spill forward either.
  for (std::int32_t first : boundaries) {
    SCOPED_TRACE(first);
    auto vars = std::make_unique<Variables>();
    writeVariable(*vars, first - 1, 1);
    EXPECT_EQ(readOperand(*vars, first - 1), 1);
    EXPECT_EQ(readOperand(*vars, first), 0);
    writeVariable(*vars, first, 1);
    writeVariable(*vars, first - 1, 0);
    EXPECT_EQ(readOperand(*vars, first), 1);
  }
}

// Flag n lives in byte n / 8 at bit n % 8: F10 is byte 1, bit 2 (0x04), and F9999 is byte 1249,
// bit 7 (0x80).
TEST(Variables, FlagsArePackedEightToAByte) {
  auto vars = std::make_unique<Variables>();
  writeVariable(*vars, F(10), 1);
  EXPECT_EQ(vars->f[1], 0x04);
  writeVariable(*vars, F(9999), 1);
  EXPECT_EQ(vars->f[1249], 0x80);
  writeVariable(*vars, E(999), 1);
  EXPECT_EQ(vars->e[124], 0x80);
  writeVariable(*vars, E(0), 1);
  EXPECT_EQ(vars->e[0], 0x01);
  EXPECT_TRUE(flagBit(vars->f, 10));
  EXPECT_FALSE(flagBit(vars->f, 11));
}

TEST(Variables, ZeroClearsAnFFlagButNotAnEFlag) {
  auto vars = std::make_unique<Variables>();
  writeVariable(*vars, F(10), 1);
  writeVariable(*vars, E(10), 1);
  // Neither write is refused, yet only the F flag is cleared.
  EXPECT_FALSE(writeVariable(*vars, F(10), 0));
  EXPECT_FALSE(writeVariable(*vars, E(10), 0));
  EXPECT_EQ(readOperand(*vars, F(10)), 0);
  EXPECT_EQ(readOperand(*vars, E(10)), 1);
  // A 0 written to a clear E flag leaves it clear.
  writeVariable(*vars, E(11), 0);
  EXPECT_EQ(readOperand(*vars, E(11)), 0);
}

TEST(Variables, CodesOutsideTheBanks) {
  struct Case {
    std::int32_t code;
    bool operand_ok;     // a constant for readOperand
    bool expression_ok;  // a random operand for readForExpression
  };
  // readOperand accepts constants up to Q(9999), including 0xEAFF, but readForExpression only up
  // to Q(1900); a rejected read gives 0 and exactly one report.
  const Case cases[] = {
      {-1, false, false},
      {INT32_MIN, false, false},
      {Q(0), true, true},
      {Q(1900), true, true},
      {Q(1901), true, false},
      {Q(9999), true, false},
      {Q(10000), false, false},
      // The largest code a variable token can hold.
      {0xEAFF, true, false},
      {0xFFFF, false, false},
      {70000, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto vars = std::make_unique<Variables>();
    const auto before = std::make_unique<Variables>(*vars);
    Reports reports;
    const std::int32_t operand = readOperand(*vars, c.code, reports.sink());
    EXPECT_EQ(reports.list.size(), c.operand_ok ? 0u : 1u);
    EXPECT_EQ(operand, c.operand_ok ? c.code - kCodeConstant : 0);
    reports.list.clear();
    const std::int32_t value = readForExpression(*vars, c.code, reports.sink());
    EXPECT_EQ(reports.list.size(), c.expression_ok ? 0u : 1u);
    if (!c.expression_ok) {
      EXPECT_EQ(value, 0);
    } else {
      EXPECT_GE(value, 0);
      // max(1, ...) keeps the bound positive for Q(0), whose only result is 0.
      EXPECT_LT(value, std::max(1, c.code - kCodeConstant));
    }
    reports.list.clear();
    // No code here names a bank element, so each write is refused with one kOutOfRange and changes
    // no bank.
    EXPECT_TRUE(writeVariable(*vars, c.code, 1, reports.sink()));
    ASSERT_EQ(reports.list.size(), 1u);
    EXPECT_EQ(reports.list[0], VariableReport::kOutOfRange);
    EXPECT_TRUE(sameBanks(*vars, *before));
  }
}

TEST(Variables, ConstantCodeIsRandomInsideExpressions) {
  auto vars = std::make_unique<Variables>();
  seedRandom(*vars, 7);
  EXPECT_EQ(readOperand(*vars, Q(10)), 10);
  std::set<std::int32_t> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::int32_t q = readForExpression(*vars, Q(10));
    ASSERT_GE(q, 0);
    ASSERT_LE(q, 9);
    seen.insert(q);
  }
  // Over 1000 draws from Q(10) every value 0 to 9 appears.
  EXPECT_EQ(seen, (std::set<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(readForExpression(*vars, Q(0)), 0);
    EXPECT_EQ(readForExpression(*vars, Q(1)), 0);
    const std::int32_t q = readForExpression(*vars, Q(1900));
    EXPECT_GE(q, 0);
    EXPECT_LE(q, 1899);
  }
}

TEST(Variables, SameSeedSameSequence) {
  auto a = std::make_unique<Variables>();
  auto b = std::make_unique<Variables>();
  auto c = std::make_unique<Variables>();
  seedRandom(*a, 12345);
  seedRandom(*b, 12345);
  seedRandom(*c, 12346);
  std::vector<std::int32_t> sa, sb, sc;
  for (int i = 0; i < 64; ++i) {
    sa.push_back(randomBelow(*a, 1000));
    sb.push_back(randomBelow(*b, 1000));
    sc.push_back(randomBelow(*c, 1000));
  }
  EXPECT_EQ(sa, sb);
  EXPECT_NE(sa, sc);
  // A bound of zero or below yields 0.
  EXPECT_EQ(randomBelow(*a, 0), 0);
  EXPECT_EQ(randomBelow(*a, -5), 0);
}

TEST(Variables, GameClearKeepsEAndG) {
  auto vars = std::make_unique<Variables>();
  const std::int32_t all[] = {V(3), B(4), F(5), E(6), D(7), R(8), S(9), L(10), G(11)};
  for (std::int32_t code : all) writeVariable(*vars, code, 1);
  // Every bank is zeroed except E and G, so only E6 and G11 still read 1.
  clearGameVariables(*vars);
  for (std::int32_t code : all) {
    SCOPED_TRACE(code);
    const bool kept = code == E(6) || code == G(11);
    EXPECT_EQ(readOperand(*vars, code), kept ? 1 : 0);
  }
}

TEST(Variables, OperandFieldsInCode) {
  auto vars = std::make_unique<Variables>();
  writeVariable(*vars, V(5), -3);
  // V5, then the constant 10, both little-endian; then one stray byte.
  const std::uint32_t c10 = Q(10);
  // Each operand is a 2-byte little-endian code: 5, 0 is V5.
  const test::Bytes code = {5, 0, static_cast<std::uint8_t>(c10),
                            static_cast<std::uint8_t>(c10 >> 8), 0x01};
  std::uint32_t pc = 0;
  EXPECT_EQ(readOperandAt(*vars, code, pc), -3);
  EXPECT_EQ(pc, 2u);
  EXPECT_EQ(readOperandAt(*vars, code, pc), 10);
  EXPECT_EQ(pc, 4u);
  // With one byte left at pc 4 the read fails and pc stays; the same holds at pc 0xFFFFFFFF, where
  // adding 2 would wrap a 32-bit counter.
  EXPECT_EQ(readOperandAt(*vars, code, pc), std::nullopt);
  EXPECT_EQ(pc, 4u);
  pc = 5;
  EXPECT_EQ(readOperandAt(*vars, code, pc), std::nullopt);
  pc = 0xFFFFFFFFu;
  EXPECT_EQ(readOperandAt(*vars, code, pc), std::nullopt);
  EXPECT_EQ(pc, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace velm
