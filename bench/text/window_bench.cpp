// Cost of the message window per frame: typing a full page, and drawing the
// window and the choice plates onto an 800 x 600 picture. The atlas is
// synthetic (cells of 40, the size-24 font's), so no font is needed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "engine/engine.h"
#include "platform/headless/headless_platform.h"
#include "text/choices.h"
#include "text/message_window.h"

namespace velm {
namespace {

struct Rig {
  HeadlessPlatform platform;
  std::unique_ptr<Engine> engine;
  Rig() {
    engine = std::make_unique<Engine>(platform);
    Engine& e = *engine;
    e.state.screen_width = 800;
    e.state.screen_height = 600;
    WindowLayout a{24, 34, 30, 3, 800, 160, 0, 440, 760, 120, 30, 24};
    e.config.window_a = a;
    e.config.window_b = a;
    e.config.name_plate = NamePlateLayout{0, 180, 40, 20, -36, 160, 36, 12, 2};
    e.vars.g[58] = 100;
    e.vars.g[67] = 160;
    e.glyph_cell = 40;
    makeAtlas(e.text.atlas, 40);
    // Every cell grey with a halo, as rendered glyphs would be.
    std::memset(e.text.atlas.data.data(), 0x80, e.text.atlas.data.size());
    initMessageWindow(e);
    e.state.scene_state = 1;
    e.vars.s[14] = 1;
  }
};

// Ninety full-width characters: three rows of thirty.
std::string fullPage() {
  std::string s;
  for (int i = 0; i < 90; ++i) s += "\x82\xA0";
  return s;
}

// One page typed at two bytes a frame; the time is per typed frame.
void BM_TypingFullPagePerFrame(benchmark::State& state) {
  Rig rig;
  Engine& e = *rig.engine;
  const std::string page = fullPage();
  std::int64_t frames = 0;
  for (auto _ : state) {
    pageBreak(e);
    e.text.backlog = BacklogStore{};
    e.interp.current_text = page;
    do {
      textFrame(e);
      ++frames;
    } while (e.interp.typing_state != 0);
  }
  state.SetItemsProcessed(frames);
  state.counters["frames_per_page"] =
      benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
  state.counters["us_per_frame"] = benchmark::Counter(
      static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TypingFullPagePerFrame)->Unit(benchmark::kMicrosecond);

void BM_DrawMessageWindow(benchmark::State& state) {
  Rig rig;
  Engine& e = *rig.engine;
  e.interp.current_text = fullPage();
  e.interp.typing_state = 0;
  textFrame(e);
  finishTyping(e);
  setSpeakerName(e, "\x89\xD4\x8E\x71", -1);
  FrameBuffer screen;
  screen.width = 800;
  screen.height = 600;
  screen.pixels.assign(800 * 600 * 4, 0);
  for (auto _ : state) {
    WindowAlphas a = stepWindowFade(e);
    drawMessageWindowBack(e, viewOf(screen), a);
    drawMessageWindowFront(e, viewOf(screen), a);
    drawClickWaitIcon(e, viewOf(screen));
    benchmark::DoNotOptimize(screen.pixels.data());
  }
}
BENCHMARK(BM_DrawMessageWindow)->Unit(benchmark::kMicrosecond);

void BM_ShowAndDrawThreeChoices(benchmark::State& state) {
  Rig rig;
  Engine& e = *rig.engine;
  for (int k = 0; k < 3; ++k) {
    e.interp.choice_text[0][static_cast<std::size_t>(k)] = "\x89\x45\x82\xCC\x93\xB9\x82\xD6";
  }
  e.interp.choice_count[0] = 3;
  FrameBuffer screen;
  screen.width = 800;
  screen.height = 600;
  screen.pixels.assign(800 * 600 * 4, 0);
  for (auto _ : state) {
    showChoices(e);
    drawChoices(e, viewOf(screen));
    closeChoices(e);
    benchmark::DoNotOptimize(screen.pixels.data());
  }
}
BENCHMARK(BM_ShowAndDrawThreeChoices)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velm
