// Compiled images are outside input: the evaluator and the operand reader
// must survive any bytes. Deterministic random mutations of valid streams;
// each buffer is allocated at its exact size so that a sanitizer build catches
// any read past it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/variables.h"
#include "interpreter/expression_builder.h"
#include "script/interpreter/expression.h"

namespace velm {
namespace {

using namespace velm::test;

std::vector<Bytes> seeds() {
  return {
      stream({var(V(1)), kEq, lit(1)}),
      stream({var(V(5)), kEq, var(V(1)), kPlus, lit(2), kTimes, lit(3)}),
      stream({var(V(1)), kEq, lit(9), kAnd, var(V(2)), kEq, lit(2), kOr, var(V(3)), kEq, lit(3)}),
      stream({var(V(10)), kOpen, var(V(2)), kOpen, lit(-1), kClose, kClose, kGe, lit(100000)}),
      stream({var(Q(10)), kDiv, lit(0), kMod, var(L(999)), kNe, var(G(99)), kBitOr, var(E(999))}),
      stream({var(B(29999)), kLe, var(F(9999)), kBitAnd, var(D(0)), kLt, var(S(802))}),
  };
}

// A byte that is often a token boundary: operators, brackets and the end.
std::uint8_t interestingByte(std::mt19937& rng) {
  static constexpr std::uint8_t kBytes[] = {0x00, 0xEA, 0xEB, 0xEC, 0xED, 0xF5, 0xFB,
                                            0xFC, 0xFD, 0xFE, 0xFF, 0xD7, 0xDB, 0xFF};
  std::uniform_int_distribution<int> pick(0, 3);
  if (pick(rng) == 0) return static_cast<std::uint8_t>(rng());
  return kBytes[rng() % std::size(kBytes)];
}

Bytes mutate(Bytes code, std::mt19937& rng) {
  const int edits = 1 + static_cast<int>(rng() % 6);
  for (int i = 0; i < edits; ++i) {
    const std::size_t at = code.empty() ? 0 : rng() % (code.size() + 1);
    switch (rng() % 6) {
      case 0:
        if (at < code.size()) code[at] = interestingByte(rng);
        break;
      case 1:
        code.insert(code.begin() + static_cast<std::ptrdiff_t>(at), interestingByte(rng));
        break;
      case 2:
        if (at < code.size()) code.erase(code.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      case 3:
        code.resize(at);  // cut short
        break;
      case 4: {
        // Repeat a run of bytes many times: long streams past the token limit.
        const std::size_t len = std::min<std::size_t>(code.size() - std::min(at, code.size()), 6);
        const Bytes run(code.begin() + static_cast<std::ptrdiff_t>(at),
                        code.begin() + static_cast<std::ptrdiff_t>(at + len));
        for (int k = 0; k < 80; ++k) code.insert(code.end(), run.begin(), run.end());
        break;
      }
      default:
        // Brackets opened and never closed, or closed too often.
        code.insert(code.begin() + static_cast<std::ptrdiff_t>(at), 40,
                    rng() % 2 ? expr::kOpenBracket : expr::kCloseBracket);
        break;
    }
  }
  return code;
}

template <typename Bank>
bool sameBytes(const Bank& a, const Bank& b) {
  return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

// Every bank (not the generator state, which a random operand advances).
// Byte comparison keeps the sanitizer build of this loop fast.
bool sameBanks(const Variables& a, const Variables& b) {
  return sameBytes(a.v, b.v) && sameBytes(a.b, b.b) && sameBytes(a.f, b.f) && sameBytes(a.e, b.e) &&
         sameBytes(a.d, b.d) && sameBytes(a.r, b.r) && sameBytes(a.s, b.s) && sameBytes(a.l, b.l) &&
         sameBytes(a.g, b.g);
}

TEST(HostileExpressions, MutatedStreamsStayInsideTheirBuffer) {
  std::mt19937 rng(20240601);
  const std::vector<Bytes> base = seeds();
  auto vars = std::make_unique<Variables>();
  seedRandom(*vars, 1);
  for (int i = 1; i <= 12; ++i) writeVariable(*vars, V(i), i);
  for (int iteration = 0; iteration < 4000; ++iteration) {
    const Bytes mutated = mutate(base[rng() % base.size()], rng);
    // Exactly sized heap copy: the sanitizer flags any byte read past it.
    const auto buffer = std::make_unique<std::uint8_t[]>(mutated.size());
    std::copy(mutated.begin(), mutated.end(), buffer.get());
    const std::span<const std::uint8_t> code(buffer.get(), mutated.size());
    const std::uint32_t start =
        code.empty() ? 0 : static_cast<std::uint32_t>(rng() % (code.size() + 2));
    const auto mode = rng() % 2 ? EvalMode::kCondition : EvalMode::kAssignment;
    const auto before = mode == EvalMode::kCondition ? std::make_unique<Variables>(*vars) : nullptr;
    int reports = 0;
    const ReportSink sink{[](void* c, VariableReport) { ++*static_cast<int*>(c); }, &reports};

    std::uint32_t pc = start;
    const bool result = evaluate(*vars, code, pc, mode, sink);

    SCOPED_TRACE(iteration);
    ASSERT_LE(pc, code.size());
    if (start < code.size()) {
      ASSERT_GT(pc, start);
      // At most 256 tokens of at most 5 bytes each.
      ASSERT_LE(pc - start, 256u * 5u);
    }
    if (start <= code.size() && pc - start < 256 && pc == code.size() &&
        (pc == 0 || code[pc - 1] != expr::kEnd)) {
      // Fewer than 256 tokens (each is at least a byte) and no end token:
      // the stream ran off the end of the code, which is reported.
      ASSERT_GE(reports, 1);
    }
    if (mode == EvalMode::kCondition) {
      ASSERT_TRUE(sameBanks(*vars, *before)) << "a condition changed a variable";
    } else {
      ASSERT_FALSE(result);
    }
  }
}

TEST(HostileExpressions, OperandReaderAtEveryPosition) {
  std::mt19937 rng(7);
  auto vars = std::make_unique<Variables>();
  for (int size = 0; size < 8; ++size) {
    const auto buffer = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(size));
    for (int k = 0; k < size; ++k) buffer[k] = static_cast<std::uint8_t>(rng());
    const std::span<const std::uint8_t> code(buffer.get(), static_cast<std::size_t>(size));
    for (std::uint32_t start : {0u, 1u, 2u, 5u, 6u, 7u, 8u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
      std::uint32_t pc = start;
      const auto value = readOperandAt(*vars, code, pc);
      const bool fits = start < code.size() && code.size() - start >= 2;
      EXPECT_EQ(value.has_value(), fits) << size << " " << start;
      EXPECT_EQ(pc, fits ? start + 2 : start);
    }
  }
}

}  // namespace
}  // namespace velm
