// Cost of one evaluation of typical script expressions.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/variables.h"
#include "interpreter/expression_builder.h"
#include "script/interpreter/expression.h"

namespace velm {
namespace {

using namespace velm::test;

// The variables are set once, outside the timed loop: V1 = 1, V2 = 2 and F10 = 1, the values the
// three expressions below read.
void runEvaluate(benchmark::State& state, const Bytes& code, EvalMode mode) {
  auto vars = std::make_unique<Variables>();
  writeVariable(*vars, V(1), 1);
  writeVariable(*vars, V(2), 2);
  writeVariable(*vars, F(10), 1);
  for (auto _ : state) {
    // The position is reset to 0 on each pass, so every evaluation starts at the first byte of the
    // stream.
    std::uint32_t pc = 0;
    // Both the result and the position go through DoNotOptimize, so the evaluation cannot be
    // dropped as unused.
    benchmark::DoNotOptimize(evaluate(*vars, code, pc, mode));
    benchmark::DoNotOptimize(pc);
  }
  // One item is counted for each evaluation, so the report gives evaluations per second.
  state.SetItemsProcessed(state.iterations());
}

// IF V1=1 & F10=1
void BM_EvaluateCondition(benchmark::State& state) {
  runEvaluate(state, stream({var(V(1)), kEq, lit(1), kAnd, var(F(10)), kEq, lit(1)}),
              EvalMode::kCondition);
}
BENCHMARK(BM_EvaluateCondition);

// LOOP V1<V2*3+100
void BM_EvaluateLoopCondition(benchmark::State& state) {
  runEvaluate(state, stream({var(V(1)), kLt, var(V(2)), kTimes, lit(3), kPlus, lit(100)}),
              EvalMode::kCondition);
}
BENCHMARK(BM_EvaluateLoopCondition);

// !V1=V1+1
void BM_EvaluateAssignment(benchmark::State& state) {
  runEvaluate(state, stream({var(V(1)), kEq, var(V(1)), kPlus, lit(1)}), EvalMode::kAssignment);
}
BENCHMARK(BM_EvaluateAssignment);

}  // namespace
}  // namespace velm
