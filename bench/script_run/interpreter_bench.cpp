// Interpreter throughput: records a second on a script that loops over
// assignments, conditions and a SWITCH without ever yielding.
#include <benchmark/benchmark.h>

#include "engine/commands.h"
#include "fixture_game.h"
#include "script/interpreter/interpreter.h"

namespace velm {
namespace {

// V1 is set back to 0 before GO TOP, so the LOOP condition holds again and scriptStep always has
// another record to run; V2 counts multiples of three, and the SWITCH sends even ones to V3 and
// the rest to V4.
constexpr const char* kLoopScript =
    ":TOP\n"
    "@LOOP V1<1000\n"
    "{\n"
    "!V1=V1+1\n"
    "@IF V1%3=0\n"
    "!V2=V2+1\n"
    "@SWITCH\n"
    "{\n"
    "<(V1%2=0)\n"
    "!V3=V3+1\n"
    "<\n"
    "!V4=V4+1\n"
    "}\n"
    "}\n"
    "!V1=0\n"
    "@GO TOP\n";

void BM_InterpreterRecords(benchmark::State& state) {
  std::string dir = makeTestDir("bench-interp");
  FixtureGame game;
  game.scripts["_start"] = kLoopScript;
  std::string error;
  if (buildFixtureGame(game, dir, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  EngineRun run;
  if (!run.start(dir)) {
    state.SkipWithError("start-up failed");
    return;
  }
  Engine& e = run.e();
  std::int64_t records = 0;
  for (auto _ : state) {
    // Each iteration runs 10000 records one scriptStep at a time.
    for (int i = 0; i < 10000; ++i) scriptStep(e);
    records += 10000;
  }
  // kIsRate divides the summed record count by the elapsed time, giving records per second.
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InterpreterRecords);

}  // namespace
}  // namespace velm
