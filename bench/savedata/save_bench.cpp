// Saving a slot and loading it back in a 1280 x 720 game with a 160 x 90
// preview (the save folder is under the test folder, normally /tmp).
// Reported in milliseconds; a frame is 16 ms. A save returns once its bytes
// are written; the flush to the disk and the rename finish on the save
// worker: BM_SaveGame is what the frame pays, BM_SaveGameOnDisk the time
// until the save is durable.
#include <benchmark/benchmark.h>

#include <memory>

#include "fixture_game.h"
#include "screens/save_data.h"

namespace velm {
namespace {

// A started game with a page of text on the screen; nullptr when it failed.
std::unique_ptr<EngineRun> startedGame(const char* name) {
  const std::string dir = makeTestDir(name);
  FixtureGame game;
  game.config.size_code = 3;  // 1280 x 720
  game.config.save_screen.save_thumb_w = 160;
  game.config.save_screen.save_thumb_h = 90;
  game.scripts["_start"] = "!V5=7\n>花子\n一ページ目。\n二ページ目。\n三ページ目。\n@STOP\n";
  std::string error;
  auto run = std::make_unique<EngineRun>();
  if (buildFixtureGame(game, dir, error) || !run->start(dir)) return nullptr;
  run->e().vars.s[1] = 1;
  run->runFrames(120);
  return run;
}

void BM_SaveGame(benchmark::State& state) {
  const auto run = startedGame("bench-save");
  if (run == nullptr) {
    state.SkipWithError("start-up failed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    settleSaves(run->e());
    state.ResumeTiming();
    if (saveGame(run->e(), 5)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveGame)->Unit(benchmark::kMillisecond);

void BM_SaveGameOnDisk(benchmark::State& state) {
  const auto run = startedGame("bench-save-disk");
  if (run == nullptr) {
    state.SkipWithError("start-up failed");
    return;
  }
  for (auto _ : state) {
    if (saveGame(run->e(), 5)) state.SkipWithError("save failed");
    settleSaves(run->e());
  }
}
BENCHMARK(BM_SaveGameOnDisk)->Unit(benchmark::kMillisecond);

void BM_LoadGame(benchmark::State& state) {
  const auto run = startedGame("bench-load");
  if (run == nullptr || saveGame(run->e(), 6)) {
    state.SkipWithError("start-up or save failed");
    return;
  }
  for (auto _ : state) {
    if (loadGame(run->e(), 6)) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond);

// The quick save a player makes with the key: after the first ten the ring
// is full, so each one drops the oldest, moves nine saves up and writes the
// new one.
void BM_QuickSaveFullRing(benchmark::State& state) {
  const auto run = startedGame("bench-quick");
  if (run == nullptr) {
    state.SkipWithError("start-up failed");
    return;
  }
  for (int i = 0; i < kRingLength; ++i) quickSave(run->e());
  for (auto _ : state) {
    state.PauseTiming();
    settleSaves(run->e());
    state.ResumeTiming();
    if (quickSave(run->e())) state.SkipWithError("quick save failed");
  }
}
BENCHMARK(BM_QuickSaveFullRing)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velm
