#include <gtest/gtest.h>

#include "core/system_texts.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "platform/headless/headless_platform.h"

namespace velm {
namespace {

struct Rig {
  HeadlessPlatform platform;
  Engine engine{platform};
  explicit Rig(const std::string& script = "") {
    std::string err;
    auto ev = parseInputScript(script, err);
    EXPECT_TRUE(ev) << err;
    if (ev) platform.setEvents(*ev);
    platform.openWindow({640, 480});
    engine.state.screen_width = 640;
    engine.state.screen_height = 480;
    engine.state.scene_state = 1;
  }
  // Runs frameInput for the current frame and moves to the next one.
  bool input() {
    bool used = frameInput(engine);
    platform.presentFrame();
    return used;
  }
  int menuCount(const std::string& label) const {
    int n = 0;
    for (const auto& m : platform.menuItems()) n += m.label == label;
    return n;
  }
};

TEST(InputRouting, StoryClickEndsWaits) {
  struct Case {
    int wait_kind, effect_wait, wait_ms;
    bool used;
    int wait_kind_after, effect_wait_after, wait_ms_after;
  };
  const Case cases[] = {
      {1, 0, 0, true, 0, 0, 0},    // page-end wait: the page ends
      {2, 0, 0, true, 0, 0, 0},    // click wait ends
      {2, 1, 0, false, 2, 1, 0},   // an effect a click cannot end swallows nothing
      {2, 2, 0, true, 2, 0, 0},    // a click ends a skippable transition only
      {0, 0, 300, true, 0, 0, 0},  // a click ends a timed wait
  };
  for (const auto& c : cases) {
    Rig r("0 click left 100 100\n");
    r.engine.state.wait_kind = c.wait_kind;
    r.engine.state.effect_wait = c.effect_wait;
    r.engine.state.wait_ms = c.wait_ms;
    EXPECT_EQ(r.input(), c.used) << c.wait_kind << "/" << c.effect_wait;
    EXPECT_EQ(r.engine.state.wait_kind, c.wait_kind_after);
    EXPECT_EQ(r.engine.state.effect_wait, c.effect_wait_after);
    EXPECT_EQ(r.engine.state.wait_ms, c.wait_ms_after);
  }
}

TEST(InputRouting, ReservedGameStatesHandTheClickToTheStory) {
  // The title state and overlay mode 6 belong to a game's own module; with
  // none, their click hooks consume nothing and the story's click ends the
  // click wait.
  struct Case {
    int scene_state, overlay_mode;
  };
  for (const Case c : {Case{4, 0}, Case{1, 6}}) {
    Rig r("0 click left 100 100\n");
    r.engine.state.scene_state = c.scene_state;
    r.engine.state.overlay_mode = c.overlay_mode;
    r.engine.state.wait_kind = 2;
    EXPECT_TRUE(r.input());
    EXPECT_EQ(r.engine.state.wait_kind, 0) << c.scene_state << "/" << c.overlay_mode;
  }
}

TEST(InputRouting, EmergencyPictureTakesOnlyTheFirstClick) {
  Rig r("0 click left 100 100\n3 click left 100 100\n");
  r.engine.state.overlay_mode = 7;
  r.engine.state.wait_kind = 2;
  EXPECT_TRUE(r.input());
  EXPECT_EQ(r.engine.state.overlay_mode, 0);
  EXPECT_EQ(r.engine.state.wait_kind, 2);  // the story did not see that click
  r.input();
  r.input();
  r.input();
  EXPECT_EQ(r.engine.state.wait_kind, 0);  // the next click is the story's
}

TEST(InputRouting, ClicksOutsideThePictureAreNotTheStorys) {
  Rig r("0 click left 700 100\n");
  r.engine.state.wait_kind = 2;
  EXPECT_FALSE(r.input());
  EXPECT_EQ(r.engine.state.wait_kind, 2);
  EXPECT_EQ(r.engine.state.mouse_x, 700);
}

TEST(InputRouting, ViewOffsetMakesPointerPictureRelative) {
  Rig r("0 move 10 50\n");
  r.engine.state.view_offset_x = 40;
  r.engine.state.view_offset_y = 20;
  r.input();
  EXPECT_EQ(r.engine.state.mouse_x, -30);
  EXPECT_EQ(r.engine.state.mouse_y, 30);
  EXPECT_EQ(r.engine.state.cursor_x, 10);
}

TEST(InputRouting, ControlSkipsOnlyReadLinesAndStopsOnRelease) {
  // The line on screen has not been read: the key is swallowed, no skip.
  Rig r("0 keydown LCONTROL\n2 keyup LCONTROL\n");
  EXPECT_TRUE(r.input());
  EXPECT_EQ(r.engine.state.skip_mode, 0);
  // Releasing Control stops a skip however it started.
  r.engine.state.skip_mode = 1;
  r.input();
  EXPECT_TRUE(r.input());
  EXPECT_EQ(r.engine.state.skip_mode, 0);
}

TEST(InputRouting, StandardSizeItemFollowsTheWindowScale) {
  Rig r;
  r.platform.setWindowScale(1.5);  // the player resized the window
  r.input();
  EXPECT_EQ(r.menuCount(kMenuStandardSize), 1);
  r.platform.setWindowScale(1.25);
  r.input();
  EXPECT_EQ(r.menuCount(kMenuStandardSize), 1);  // shown once
  EXPECT_DOUBLE_EQ(r.engine.state.window_scale, 1.25);

  std::string err;
  auto ev = parseInputScript("2 menu 標準サイズ\n", err);
  ASSERT_TRUE(ev);
  r.platform.setEvents(*ev);
  r.platform.applyEvents();
  r.input();
  EXPECT_EQ(r.menuCount(kMenuStandardSize), 0);
  EXPECT_DOUBLE_EQ(r.platform.windowScale(), 1.0);
  EXPECT_DOUBLE_EQ(r.engine.state.window_scale, 1.0);

  r.platform.setWindowScale(0.75);
  r.input();
  EXPECT_EQ(r.menuCount(kMenuStandardSize), 1);  // added again

  // The player brings the window back to the picture size by hand: the item
  // goes, and comes back on the next resize.
  r.platform.setWindowScale(1.0);
  r.input();
  EXPECT_EQ(r.menuCount(kMenuStandardSize), 0);
  EXPECT_FALSE(r.engine.state.standard_size_item_shown);
  r.platform.setWindowScale(2.0);
  r.input();
  EXPECT_EQ(r.menuCount(kMenuStandardSize), 1);
}

TEST(InputRouting, InactiveWindowReadsNoInput) {
  Rig r("0 inactive\n0 click left 10 10\n3 active\n");
  r.engine.state.wait_kind = 2;
  EXPECT_FALSE(r.input());
  EXPECT_FALSE(r.input());
  EXPECT_FALSE(r.input());
  EXPECT_EQ(r.engine.state.wait_kind, 2);
  EXPECT_EQ(r.engine.state.mouse_buttons, 0);
}

TEST(InputRouting, DroppedFileReturnsToTheStory) {
  Rig r("0 drop /some/folder/OPENING.TXT\n");
  r.engine.state.scene_state = 0;
  r.engine.state.overlay_mode = 4;
  r.engine.state.wait_kind = 2;
  EXPECT_TRUE(r.input());
  EXPECT_EQ(r.engine.state.scene_state, 1);
  EXPECT_EQ(r.engine.state.overlay_mode, 0);
  EXPECT_EQ(r.engine.state.wait_kind, 0);
  EXPECT_TRUE(r.platform.droppedFiles().empty());
}

}  // namespace
}  // namespace velm
