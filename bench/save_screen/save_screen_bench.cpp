// The save and load screen with all 100 slots occupied, in a 640 x 480 game
// with a 160 x 120 preview: opening it, changing pages and one frame of
// pointer tracking and drawing while the pointer rests on an occupied slot.
// Each is measured twice: with what the screen keeps of unchanged files
// ("kept") and as the plain algorithm does it, reading the files again
// every time ("reread": every label on opening and on a page change, the
// hovered slot's preview on every frame).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "archive/picture_codec.h"
#include "engine/input.h"
#include "fixture_game.h"
#include "savedata/slot_files.h"
#include "screens/save_data.h"
#include "screens/save_screen.h"

namespace velm {
namespace {

constexpr int kThumbW = 160;
constexpr int kThumbH = 120;

Bytes solidPicture(int w, int h, std::uint32_t pixel) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  for (int i = 0; i < w * h; ++i) std::memcpy(p.pixels.data() + 4 * i, &pixel, 4);
  std::string error;
  return encodePicture(p, error).value_or(Bytes{});
}

// A started game with 100 occupied slots; nullptr when it failed.
std::unique_ptr<EngineRun> gameWithFullSlots(const char* name) {
  const std::string dir = makeTestDir(name);
  FixtureGame game;
  SaveScreenLayout& l = game.config.save_screen;
  l.save_slot_w = 280;
  l.save_slot_h = 60;
  l.save_slot_x = 20;
  l.save_slot_y = 60;
  l.save_slot_dx = 300;
  l.save_slot_dy = 70;
  l.save_label_x = 4;
  l.save_label_y = 4;
  l.save_page_w = 40;
  l.save_page_h = 30;
  l.save_page_x = 20;
  l.save_page_y = 420;
  l.save_page_dx = 50;
  l.save_thumb_w = kThumbW;
  l.save_thumb_h = kThumbH;
  l.save_thumb_x = 470;
  l.save_thumb_y = 350;
  // The screen's pictures: full-size base and lit pictures, slot frames.
  game.pictures["sys_ld1"] = solidPicture(640, 480, 0xFF102030);
  game.pictures["sys_ld2"] = solidPicture(640, 480, 0xFF405060);
  game.pictures["sys_sv3"] = solidPicture(280, 60, 0xE0B8C4EC);
  game.pictures["sys_sv4"] = solidPicture(280, 60, 0xF0F4E4A8);
  game.scripts["_start"] = "!V5=7\n>花子\n一ページ目。\n二ページ目。\n@STOP\n";
  std::string error;
  auto run = std::make_unique<EngineRun>();
  if (buildFixtureGame(game, dir, error) || !run->start(dir)) return nullptr;
  Engine& e = run->e();
  e.vars.s[1] = 1;
  run->runFrames(60);
  if (saveGame(e, 1)) return nullptr;
  for (int slot = 2; slot <= kSaveSlotCount; ++slot) {
    std::error_code ec;
    std::filesystem::copy_file(slotPath(e, 1), slotPath(e, slot),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return nullptr;
  }
  return run;
}

void pointAt(Engine& e, int x, int y) {
  e.state.mouse_x = x;
  e.state.mouse_y = y;
  pointerMoved(e);
}

void BM_OpenScreen(benchmark::State& state) {
  const bool kept = state.range(0) != 0;
  const auto run = gameWithFullSlots(kept ? "bench-ss-open-kept" : "bench-ss-open-reread");
  if (run == nullptr) {
    state.SkipWithError("start-up failed");
    return;
  }
  Engine& e = run->e();
  for (auto _ : state) {
    if (!kept) e.save_screen.cache = {};
    openSaveScreen(e, 0);
    closeSaveScreen(e);
  }
  state.SetLabel(kept ? "kept" : "reread");
}
BENCHMARK(BM_OpenScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ChangePage(benchmark::State& state) {
  const bool kept = state.range(0) != 0;
  const auto run = gameWithFullSlots(kept ? "bench-ss-page-kept" : "bench-ss-page-reread");
  if (run == nullptr) {
    state.SkipWithError("start-up failed");
    return;
  }
  Engine& e = run->e();
  openSaveScreen(e, 0);
  int page = 0;
  for (auto _ : state) {
    if (!kept) e.save_screen.cache = {};
    page = (page + 1) % 8;
    pointAt(e, 40 + 50 * page, 435);
    mouseDown(e, kButtonLeft);
  }
  state.SetLabel(kept ? "kept" : "reread");
}
BENCHMARK(BM_ChangePage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One frame with the pointer resting on an occupied slot: tracking and the
// screen's drawing.
void BM_HoverFrame(benchmark::State& state) {
  const bool kept = state.range(0) != 0;
  const auto run = gameWithFullSlots(kept ? "bench-ss-hover-kept" : "bench-ss-hover-reread");
  if (run == nullptr) {
    state.SkipWithError("start-up failed");
    return;
  }
  Engine& e = run->e();
  openSaveScreen(e, 0);
  pointAt(e, 160, 90);
  std::optional<Image> frame = makeImage(640, 480);
  for (auto _ : state) {
    if (!kept) {
      // What the plain algorithm does each frame: the preview from the disk.
      e.save_screen.cache[1].preview_read = false;
      e.save_screen.preview_shown = -1;
    }
    kSaveLoadScreen.frame(e);
    kSaveLoadScreen.draw(e, viewOf(*frame));
    benchmark::DoNotOptimize(frame->pixels.data());
  }
  state.SetLabel(kept ? "kept" : "reread");
}
BENCHMARK(BM_HoverFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velm
