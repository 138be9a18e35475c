#include "engine/frame_loop.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/state_names.h"
#include "engine/engine.h"
#include "graphics/image.h"
#include "platform/headless/headless_platform.h"

namespace velm {
namespace {

TEST(FrameLoop, SkipFramesFromElapsedTime) {
  const std::pair<int, int> cases[] = {{0, 0},  {15, 0},  {16, 1},  {31, 1},  {32, 2},
                                       {40, 2}, {128, 8}, {143, 8}, {144, 0}, {10000, 0}};
  for (auto [elapsed, skip] : cases) EXPECT_EQ(skipFramesFor(elapsed), skip) << elapsed;
}

TEST(FrameLoop, WindowScaleFitsTheWorkArea) {
  EXPECT_DOUBLE_EQ(windowScaleFor(700, 720), 700.0 / 784.0);
  EXPECT_DOUBLE_EQ(windowScaleFor(784, 720), 1.0);
  EXPECT_DOUBLE_EQ(windowScaleFor(1040, 480), 1.0);
}

struct Rig {
  HeadlessPlatform platform;
  Engine engine{platform};
  Rig() {
    platform.openWindow({640, 480});
    engine.state.screen_width = 640;
    engine.state.screen_height = 480;
    engine.state.scene_state = 1;
  }
};

// Auto mode goes on by itself at a page end but holds at an in-page click
// wait: the wait stays, auto mode stays on, and the click-wait icon shows
// that a click is wanted.
TEST(FrameLoop, AutoModeHoldsAtAClickWaitWithTheIconShown) {
  struct Case {
    int wait_kind;
    bool released;
  };
  for (const Case c : {Case{kWaitClick, false}, Case{kWaitPageEnd, true}}) {
    Rig r;
    EngineState& s = r.engine.state;
    s.scene_state = kSceneStory;
    s.wait_kind = c.wait_kind;
    s.auto_mode = 1;
    s.auto_countdown = 12;
    r.engine.config.click_wait = ClickWaitIcon{1, 4, 100, 50};
    Image icon = *makeImage(10, 10);
    const std::uint32_t red = 0xFFFF0000u;
    for (int i = 0; i < 100; ++i) std::memcpy(icon.pixels.data() + 4 * i, &red, 4);
    r.engine.text.window.click_wait = icon;
    for (int frame = 0; frame < 300 && s.wait_kind != kWaitNone; ++frame) frameStep(r.engine);
    if (c.released) {
      EXPECT_EQ(s.wait_kind, kWaitNone) << "auto mode did not end the page-end wait";
      continue;
    }
    EXPECT_EQ(s.wait_kind, kWaitClick);
    EXPECT_EQ(s.auto_mode, 1);
    const ConstPixelView shown = viewOf(r.platform.backBuffer());
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, shown.data + 55 * shown.stride + 4 * 105, 4);
    EXPECT_EQ(pixel & 0xFFFFFFu, 0xFF0000u) << "no click-wait icon at the click wait";
  }
}

TEST(FrameLoop, TimedWaitCountsDownBySixteenPerFrame) {
  // 100, 84, 68, 52, 36, 20, 4, then 0: seven frame steps.
  Rig r;
  r.engine.state.wait_ms = 100;
  int steps = 0;
  while (r.engine.state.wait_ms != 0 && steps < 100) {
    frameStep(r.engine);
    ++steps;
  }
  EXPECT_EQ(steps, 7);

  // With one skipped period every frame, each step takes 32 ms: four steps.
  Rig slow;
  slow.engine.state.wait_ms = 100;
  steps = 0;
  while (slow.engine.state.wait_ms != 0 && steps < 100) {
    slow.engine.state.skip_frames = 1;
    frameStep(slow.engine);
    ++steps;
  }
  EXPECT_EQ(steps, 4);
}

TEST(FrameLoop, SlowFramesSetSkipFrames) {
  Rig r;
  // 40 ms of clock pass within the pass (each clock query costs 20 ms here).
  r.platform.setQueryCostUs(20000);
  ASSERT_TRUE(framePass(r.engine));
  EXPECT_GE(r.engine.state.skip_frames, 1);
  EXPECT_EQ(r.engine.state.frame_count, 1);
}

TEST(FrameLoop, ClosingEndsThePassBeforeTheFlip) {
  Rig r;
  std::string err;
  auto events = parseInputScript("2 close\n", err);
  ASSERT_TRUE(events) << err;
  r.platform.setEvents(*events);
  r.platform.applyEvents();
  runFrameLoop(r.engine);
  // Frames 0 and 1 were flipped; the pass of frame 2 saw the close and ended
  // without flipping or counting.
  EXPECT_EQ(r.engine.state.frame_count, 2);
  EXPECT_EQ(r.platform.frame(), 2);
}

TEST(FrameLoop, QuitRequestEndsTheLoopAtTheTopOfThePass) {
  Rig r;
  r.engine.state.quit_requested = 1;
  EXPECT_FALSE(framePass(r.engine));
  EXPECT_EQ(r.engine.state.frame_count, 0);
}

TEST(FrameLoop, ReturnToStoryClosesScreensAndClearsWaits) {
  struct Case {
    int overlay, scene, overlay_after, scene_after;
  };
  const Case cases[] = {
      {1, 1, 0, 1}, {2, 1, 0, 1}, {4, 2, 0, 1}, {5, 3, 0, 1}, {0, 5, 0, 1}, {7, 0, 7, 0},
  };
  for (const auto& c : cases) {
    Rig r;
    r.engine.state.overlay_mode = c.overlay;
    r.engine.state.scene_state = c.scene;
    r.engine.state.wait_kind = 2;
    returnToStory(r.engine);
    EXPECT_EQ(r.engine.state.overlay_mode, c.overlay_after) << c.overlay << "/" << c.scene;
    EXPECT_EQ(r.engine.state.scene_state, c.scene_after) << c.overlay << "/" << c.scene;
    EXPECT_EQ(r.engine.state.wait_kind, 0);
  }
}

}  // namespace
}  // namespace velm
