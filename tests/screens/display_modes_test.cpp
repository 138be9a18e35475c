// Display modes on a running engine in the headless platform: the choice of
// full-screen mode, the stretch over the desktop, falling back to a window
// when the display refuses, the W key, the mode kept across runs, and the
// fatal start-up message drawn in the picture.
#include "screens/display_modes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/system_texts.h"
#include "core/system_variables.h"
#include "engine/engine.h"
#include "engine/startup.h"
#include "fixture_game.h"
#include "platform/headless/headless_platform.h"
#include "screens/save_data.h"

namespace velm {
namespace {

FixtureGame gameOfSize(int size_code) {
  FixtureGame game;
  game.config.size_code = static_cast<std::uint8_t>(size_code);
  game.scripts["_start"] = "最初のページ。\n@STOP\n";
  return game;
}

constexpr int k640 = 0, k800 = 1, k1280x720 = 3;

struct Desk {
  int width = 1920;
  int height = 1080;
  std::vector<DisplayMode> modes = defaultHeadlessDisplayModes();
};

struct Game {
  std::string dir;
  EngineRun run;
  Game(const std::string& name, int size_code, const Desk& desk, const std::string& input = "") {
    dir = makeTestDir(name);
    std::string error;
    EXPECT_FALSE(buildFixtureGame(gameOfSize(size_code), dir, error)) << error;
    run.platform.setDesktopSize(desk.width, desk.height);
    run.platform.setDisplayModes(desk.modes);
    EXPECT_TRUE(run.start(dir, input));
  }
  Engine& e() { return run.e(); }
  int g60() { return e().vars.g[kSettingScreenMode]; }
  bool menuHas(const char* label) const {
    const auto& items = run.platform.menuItems();
    return std::any_of(items.begin(), items.end(), [&](const auto& m) { return m.label == label; });
  }
};

// What a switch should leave behind.
struct Expect {
  int result;
  int g60;
  int display_width;
  int display_height;
  int offset_x;
  int offset_y;
  double scale;
  DisplayKind kind;
  int depth = 32;
};

struct ModeCase {
  const char* name;
  int size_code;
  Desk desk;
  int from;  // set first (must succeed)
  int ask;
  Expect want;
};

TEST(ScreenMode, SwitchesAndFallbacks) {
  const Desk standard;
  const Desk small_desk{1280, 720, {{1280, 720, 32}, {800, 600, 32}}};
  const Desk low_modes{1920, 1080, {{640, 480, 32}}};
  const Desk only16{1920, 1080, {{800, 600, 16}, {640, 480, 32}}};
  const Desk taller{1920, 1080, {{1024, 768, 32}, {800, 720, 32}, {800, 900, 32}}};
  const Desk wider{1920, 1080, {{1600, 1200, 32}, {1024, 768, 32}, {900, 650, 16}}};
  const Desk no1280{1920, 1080, {{800, 600, 32}}};
  const Desk tall_desk{1080, 1920, defaultHeadlessDisplayModes()};
  const ModeCase cases[] = {
      // A desktop of the picture's size turns both full screens into the stretch.
      {"desk1", k1280x720, small_desk, 0, 1, {0, 3, 1281, 720, 0, 0, 1.0, DisplayKind::Desktop}},
      {"desk2", k1280x720, small_desk, 0, 2, {0, 3, 1281, 720, 0, 0, 1.0, DisplayKind::Desktop}},
      {"stretch", k800, standard, 0, 3, {0, 3, 1067, 600, 133, 0, 1.8, DisplayKind::Desktop}},
      {"stretch_tall",
       k800,
       tall_desk,
       0,
       3,
       {0, 3, 800, 1423, 0, 411, 1.35, DisplayKind::Desktop}},
      {"in_force", k800, standard, 0, 0, {0, 0, 800, 600, 0, 0, 1.0, DisplayKind::Windowed}},
      {"in_force3", k800, standard, 3, 3, {0, 3, 1067, 600, 133, 0, 1.8, DisplayKind::Desktop}},
      {"exact", k800, standard, 0, 1, {0, 1, 800, 600, 0, 0, 1.0, DisplayKind::FullScreen}},
      {"exact16", k800, only16, 0, 1, {0, 1, 800, 600, 0, 0, 1.0, DisplayKind::FullScreen, 16}},
      {"taller", k800, taller, 0, 1, {0, 1, 800, 720, 0, 60, 1.0, DisplayKind::FullScreen}},
      {"nearest", k800, wider, 0, 1, {0, 1, 1024, 768, 112, 84, 1.0, DisplayKind::FullScreen}},
      {"no_fit", k800, low_modes, 0, 1, {1, 0, 800, 600, 0, 0, 1.0, DisplayKind::Windowed}},
      // From the stretch, no fitting mode leaves the stretch whole.
      {"no_fit3", k800, low_modes, 3, 1, {1, 3, 1067, 600, 133, 0, 1.8, DisplayKind::Desktop}},
      {"large", k800, standard, 0, 2, {0, 2, 1280, 1024, 240, 212, 1.0, DisplayKind::FullScreen}},
      {"large_refused", k800, no1280, 0, 2, {1, 0, 800, 600, 0, 0, 1.0, DisplayKind::Windowed}},
      {"back", k800, standard, 3, 0, {0, 0, 800, 600, 0, 0, 1.0, DisplayKind::Windowed}},
      {"back_full", k800, standard, 1, 0, {0, 0, 800, 600, 0, 0, 1.0, DisplayKind::Windowed}},
      {"full_to_stretch",
       k800,
       standard,
       2,
       3,
       {0, 3, 1067, 600, 133, 0, 1.8, DisplayKind::Desktop}},
      {"stretch_to_full",
       k800,
       standard,
       3,
       2,
       {0, 2, 1280, 1024, 240, 212, 1.0, DisplayKind::FullScreen}},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Game g(std::string("display_") + c.name, c.size_code, c.desk);
    if (c.from != 0) {
      ASSERT_EQ(setScreenMode(g.e(), c.from), 0);
    }
    EXPECT_EQ(setScreenMode(g.e(), c.ask), c.want.result);
    const EngineState& s = g.e().state;
    EXPECT_EQ(g.g60(), c.want.g60);
    EXPECT_EQ(s.display_width, c.want.display_width);
    EXPECT_EQ(s.display_height, c.want.display_height);
    EXPECT_EQ(s.display_depth, c.want.depth);
    EXPECT_EQ(s.view_offset_x, c.want.offset_x);
    EXPECT_EQ(s.view_offset_y, c.want.offset_y);
    EXPECT_DOUBLE_EQ(s.window_scale, c.want.scale);
    EXPECT_DOUBLE_EQ(g.run.platform.windowScale(), c.want.scale);
    EXPECT_EQ(g.run.platform.displayKind(), c.want.kind);
    const FrameBuffer& back = g.run.platform.backBuffer();
    EXPECT_EQ(back.width, c.want.display_width);
    EXPECT_EQ(back.height, c.want.display_height);
    // The menu has its items exactly while windowed.
    EXPECT_EQ(g.menuHas(kMenuSave), c.want.kind == DisplayKind::Windowed);
    EXPECT_EQ(g.menuHas(kMenuMaximise), c.want.kind == DisplayKind::Windowed);
    // The picture still composes into the new buffer.
    EXPECT_EQ(g.run.runFrames(2), 2);
  }
}

// Back from the stretch on a desktop too low for the window, the window is
// scaled to the work area and the menu offers the standard size.
TEST(ScreenMode, WindowFitsTheWorkAreaAfterTheStretch) {
  Game g("display_low_work_area", k800, Desk{});
  g.run.platform.setWorkAreaHeight(600);
  ASSERT_EQ(setScreenMode(g.e(), 3), 0);
  ASSERT_EQ(setScreenMode(g.e(), 0), 0);
  EXPECT_DOUBLE_EQ(g.e().state.window_scale, 600.0 / 664.0);
  EXPECT_DOUBLE_EQ(g.run.platform.windowScale(), 600.0 / 664.0);
  EXPECT_TRUE(g.menuHas(kMenuStandardSize));
}

// A display that refuses every full screen and the stretch leaves a usable
// window at the picture size, whatever mode was asked for; one that then
// refuses the window too leaves the engine following the display it kept.
TEST(ScreenMode, RefusedDisplaysEndInAUsableWindow) {
  for (int ask : {1, 2, 3}) {
    SCOPED_TRACE(ask);
    Game g("display_refused", k800, Desk{});
    g.run.platform.refuseDisplay(DisplayKind::FullScreen, true);
    g.run.platform.refuseDisplay(DisplayKind::Desktop, true);
    EXPECT_EQ(setScreenMode(g.e(), ask), 1);
    const EngineState& s = g.e().state;
    EXPECT_EQ(g.g60(), 0);
    EXPECT_EQ(g.run.platform.displayKind(), DisplayKind::Windowed);
    EXPECT_EQ(g.run.platform.backBuffer().width, 800);
    EXPECT_EQ(s.display_width, 800);
    EXPECT_EQ(s.display_height, 600);
    EXPECT_EQ(s.view_offset_x, 0);
    EXPECT_EQ(s.view_offset_y, 0);
    EXPECT_TRUE(g.menuHas(kMenuSave));
  }
  {
    Game g("display_refused_all", k800, Desk{});
    ASSERT_EQ(setScreenMode(g.e(), 2), 0);
    for (DisplayKind k : {DisplayKind::Windowed, DisplayKind::FullScreen, DisplayKind::Desktop}) {
      g.run.platform.refuseDisplay(k, true);
    }
    EXPECT_EQ(setScreenMode(g.e(), 1), 1);
    EXPECT_EQ(setScreenMode(g.e(), 0), 1);
    EXPECT_EQ(g.g60(), 2);
    EXPECT_EQ(g.e().state.display_width, 1280);
    EXPECT_EQ(g.e().state.view_offset_x, 240);
    EXPECT_EQ(g.e().state.view_offset_y, 212);
  }
}

TEST(ScreenMode, WKeyTogglesStretchAndWindow) {
  Game g("display_w_key", k800, Desk{}, "3 key W\n12 key W\n");
  g.run.runFrames(8);
  EXPECT_EQ(g.g60(), 3);
  EXPECT_EQ(g.run.platform.backBuffer().width, 1067);
  g.run.runFrames(10);
  EXPECT_EQ(g.g60(), 0);
  EXPECT_EQ(g.run.platform.backBuffer().width, 800);
}

// The mode in force is kept with the persistent data and set again at the
// next start; a kept mode the display no longer offers starts windowed.
TEST(ScreenMode, StartUpRestoresTheMode) {
  struct Case {
    int mode;
    Desk next_desk;
    int want_g60;
    int want_width;
  };
  const Case cases[] = {
      {3, Desk{}, 3, 1067},
      {1, Desk{}, 1, 800},
      {2, Desk{1920, 1080, {{800, 600, 32}}}, 0, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string dir;
    {
      Game first("display_restore", k800, Desk{});
      dir = first.dir;
      ASSERT_EQ(setScreenMode(first.e(), c.mode), 0);
      ASSERT_FALSE(saveGame(first.e(), 0));
    }
    EngineRun next;
    next.platform.setDesktopSize(c.next_desk.width, c.next_desk.height);
    next.platform.setDisplayModes(c.next_desk.modes);
    ASSERT_TRUE(next.start(dir));
    EXPECT_EQ(next.e().vars.g[kSettingScreenMode], c.want_g60);
    EXPECT_EQ(next.platform.backBuffer().width, c.want_width);
    EXPECT_EQ(next.e().state.display_width, c.want_width);
  }
}

TEST(ScreenMode, ChoosesFullScreenModes) {
  struct Case {
    std::vector<DisplayMode> modes;
    int width, height;
    std::optional<DisplayMode> want;
  };
  const Case cases[] = {
      {{{1024, 768, 32}, {800, 600, 16}, {800, 600, 32}}, 800, 600, DisplayMode{800, 600, 32}},
      {{{1024, 768, 32}, {800, 600, 16}}, 800, 600, DisplayMode{800, 600, 16}},
      {{{800, 900, 32}, {800, 720, 32}, {800, 640, 16}}, 800, 600, DisplayMode{800, 720, 32}},
      // A taller mode must stay below twice the picture's width.
      {{{640, 1280, 32}, {1024, 768, 32}}, 640, 480, DisplayMode{1024, 768, 32}},
      {{{1280, 1024, 32}, {1024, 768, 32}, {1000, 800, 16}}, 800, 600, DisplayMode{1024, 768, 32}},
      // Nothing at least as large, or only far larger than twice the height.
      {{{640, 480, 32}, {800, 500, 32}}, 800, 600, std::nullopt},
      {{{2000, 1000, 32}}, 800, 600, std::nullopt},
      {{}, 800, 600, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseFullScreenMode(c.modes, c.width, c.height), c.want);
  }
}

TEST(ScaleForDpi, ConvertsSizes) {
  struct Case {
    int n, dpi, want;
  };
  for (const Case& c : {Case{12, 96, 12}, Case{12, 144, 8}, Case{12, 192, 6}, Case{24, 120, 19},
                        Case{12, 72, 16}, Case{12, 0, 12}, Case{12, -5, 12}}) {
    EXPECT_EQ(scaleForDpi(c.n, c.dpi), c.want) << c.n << " at " << c.dpi;
  }
  Game g("display_dpi", k640, Desk{});
  EXPECT_EQ(scaleForDpi(g.e(), 12), 12);  // the headless display has 96 dpi
}

// A start-up failure shows its message on a grey box in the middle of the
// picture and waits for a key pressed after it appeared.
TEST(FatalMessage, DrawnInThePictureUntilAKey) {
  const std::string dir = makeTestDir("display_fatal");
  FixtureGame game = gameOfSize(k640);
  game.scripts.erase("_start");
  std::string error;
  ASSERT_FALSE(buildFixtureGame(game, dir, error)) << error;
  EngineRun run;
  EXPECT_FALSE(run.start(dir, "0 keydown LSHIFT\n20 key SPACE\n"));
  EXPECT_EQ(run.e().state.quit_requested, 1);
  // Held Shift did not end it; the Space pressed at frame 20 did.
  EXPECT_EQ(run.platform.frame(), 20);
  const FrameBuffer& back = run.platform.backBuffer();
  auto pixel = [&](int x, int y) {
    const std::uint8_t* p = &back.pixels[(static_cast<std::size_t>(y) * back.width + x) * 4];
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
  };
  EXPECT_EQ(pixel(5, 5), 0u);                  // cleared outside the box
  EXPECT_EQ(pixel(320, 240 - 45), 0x808080u);  // the box above the text
  EXPECT_EQ(pixel(320, 240 + 45), 0x808080u);  // and below it
  EXPECT_EQ(pixel(320, 240 - 51), 0u);
  int white = 0;
  for (int y = 240 - 10; y < 240 + 30; ++y) {
    for (int x = 0; x < 640; ++x) white += pixel(x, y) == 0xFFFFFFu;
  }
  EXPECT_GT(white, 50);  // the text
}

}  // namespace
}  // namespace velm
