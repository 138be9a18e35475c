/*
 * Checks how the headless player starts a game: the story must begin at the first record of
 * "_start", and a missing start script must fail with a message on stderr and in the reports.
 * Further checks cover how held left Shift, the configuration, the registry text and the saved
 * settings choose the window mode and the font, and which names of the sprite rule list become
 * composites. Most tests build and start through ScriptRun::start. The saved-step test builds the
 * game itself, so that it can write a save file between building and starting.
 */
#include <algorithm>
#include <filesystem>

#include "core/system_texts.h"
#include "core/system_variables.h"
#include "platform/files.h"
#include "savedata/save_format.h"
#include "script_test_util.h"

namespace velm {
namespace {

TEST(Startup, StartsAtTheFirstRecordOfStart) {
  ScriptRun t("start");
  ASSERT_TRUE(t.start("!V1=1\n"));
  // Right after start the scene is already running (state 1) at offset 0 of "_START", before any
  // frame has run.
  EXPECT_EQ(t.e().state.scene_state, 1);
  EXPECT_EQ(t.e().interp.slots[0].current_script, "_START");
  EXPECT_EQ(t.e().interp.slots[0].resume_pc, 0u);
  EXPECT_EQ(t.s(70), 320);
}

TEST(Startup, MissingStartScriptFails) {
  ScriptRun t("nostart");
  t.game.scripts["other"] = "!V1=1\n";
  std::string error;
  // The build itself succeeds without "_start"; only the start has to fail.
  ASSERT_FALSE(buildFixtureGame(t.game, t.dir, error));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(t.run.start(t.dir));
  const std::string said = testing::internal::GetCapturedStderr();
  // The author is told which file is missing and where it was looked for.
  EXPECT_NE(said.find("the start script _start is not in the script archive vl_scr.vlm of " +
                      t.e().game_dir),
            std::string::npos)
      << said;
  // A failed start both marks the engine and asks it to quit.
  EXPECT_TRUE(t.e().startup_failed);
  EXPECT_EQ(t.e().state.quit_requested, 1);
  // The message is shown on the game's own screen and kept in the reports.
  EXPECT_NE(std::find(t.e().reports.begin(), t.e().reports.end(), kStartScriptMissing),
            t.e().reports.end());
}

TEST(Startup, LeftShiftStartsWindowed) {
  ScriptRun t("shift");
  // The input script holds left Shift from frame 0, during start, and the test expects G60 to stay
  // 0.
  ASSERT_TRUE(t.start("!V1=1\n", "0 keydown LSHIFT\n"));
  EXPECT_EQ(t.e().vars.g[60], 0);
}

TEST(Startup, FontChoice) {
  struct Case {
    const char* registry_font;  // UTF-8, "" = none
    int kind;
    int prefer_meiryo;
    const char* font;
    int size;
  };
  // Without a registry font, font_kind 0 or 1 picks between the two fonts shown; a registry font
  // wins over the configuration. Only the registry "メイリオ" case gets size 21, and in every case the
  // glyph cell is the size plus 16.
  const Case cases[] = {
      {"", 0, 0, "ＭＳ 明朝", 20},
      {"", 1, 1, "ＭＳ ゴシック", 20},  // no Meiryo installed here
      {"メイリオ", 0, 0, "メイリオ", 21},
      {"IPAゴシック", 1, 1, "IPAゴシック", 20},
  };
  for (const auto& c : cases) {
    ScriptRun t("font");
    t.game.config.game_name = "fontgame";
    t.game.config.font_kind = static_cast<std::uint8_t>(c.kind);
    t.game.config.prefer_meiryo = static_cast<std::uint8_t>(c.prefer_meiryo);
    t.game.config.font_size = 20;
    std::string registry;
    // A registry entry is written only when the case names a font; the key is built from the game
    // name "fontgame".
    if (c.registry_font[0] != '\0') {
      registry = std::string("[Software\\fontgame\\fontgame]\nFONT = ") + c.registry_font + "\n";
    }
    t.game.config.game_title = "fontgame";
    ASSERT_TRUE(t.start("!V1=1\n", "", registry));
    EXPECT_EQ(cp932ToUtf8Lossy(t.e().font_name), c.font);
    EXPECT_EQ(t.e().font_size, c.size);
    EXPECT_EQ(t.e().glyph_cell, c.size + 16);
  }
}

// The size step chosen on the configuration screen (G53) is kept in the
// persistent data and gives the text size of the next start, glyph cells
// included.
TEST(Startup, SavedFontSizeStepAppliesAtStart) {
  const struct {
    int step;
    int size;
  } cases[] = {{0, 20}, {1, 22}, {2, 18}};
  for (const auto& c : cases) {
    FixtureGame game;
    game.config.font_size = 20;
    game.scripts["_start"] = "!V1=1\n";
    const std::string dir = makeTestDir("fontstep");
    std::string error;
    ASSERT_FALSE(buildFixtureGame(game, dir, error)) << error;
    PersistentData saved;
    saved.g[kSettingFontSize] = c.step;
    // The persistent data is written as save/save00.sav after the build and before the start, so
    // the start has to read it.
    const SaveBytes file = writePersistentData(saved);
    std::filesystem::create_directories(dir + "/save");
    ASSERT_FALSE(writeFileAtomic(dir + "/save/save00.sav", file.data(), file.size()));
    EngineRun run;
    ASSERT_TRUE(run.start(dir));
    EXPECT_EQ(run.e().vars.g[kSettingFontSize], c.step) << "the saved settings were not read";
    EXPECT_EQ(run.e().font_size, c.size) << "step " << c.step;
    EXPECT_EQ(run.e().glyph_cell, c.size + 16) << "step " << c.step;
  }
}

TEST(Startup, RuleListsAndTheirComposites) {
  {
    ScriptRun t("rules");
    t.game.scripts["_sprset"] = "#RULE_SPR\n#A\nA1,0,0\n#B\nB1\n";
    ASSERT_TRUE(t.start("!V1=1\n"));
    EXPECT_FALSE(t.e().sprite_list.empty());
    // "#A" is the first line of the list: not a composite name.
    ASSERT_EQ(t.e().sprite_composites.size(), 1u);
    EXPECT_EQ(t.e().sprite_composites[0], "#B");
    EXPECT_TRUE(t.e().background_list.empty());
  }
  {
    ScriptRun t("norules");
    ASSERT_TRUE(t.start("!V1=1\n"));
    // A game without "_sprset" ends up with no sprite list and no composites.
    EXPECT_TRUE(t.e().sprite_list.empty());
    EXPECT_TRUE(t.e().sprite_composites.empty());
  }
}

}  // namespace
}  // namespace velm
