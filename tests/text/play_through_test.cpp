// A fixture game played through by input events in the headless player:
// pages with a speaker's name, a SELECT picked by the pointer, a CLICKMAP,
// hiding the window with Space and auto mode with A. Screenshots are written
// to the test folder for a look.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "archive/picture_codec.h"
#include "engine/input_plan.h"
#include "fixture_game.h"
#include "platform/cp932.h"
#include "text/message_window.h"

namespace velm {
namespace {

Bytes solidPicture(int w, int h, std::uint32_t pixel) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  for (int i = 0; i < w * h; ++i) std::memcpy(p.pixels.data() + 4 * i, &pixel, 4);
  std::string error;
  return *encodePicture(p, error);
}

// A small gradient: the window's plate cells.
Bytes gradientPicture(int w, int h) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* q = p.pixels.data() + 4 * (static_cast<std::size_t>(y) * w + x);
      q[0] = static_cast<std::uint8_t>(255 - y * 255 / h);
      q[1] = static_cast<std::uint8_t>(200 - y * 120 / h);
      q[2] = static_cast<std::uint8_t>(x * 255 / w);
      q[3] = 255;
    }
  }
  std::string error;
  return *encodePicture(p, error);
}

FixtureGame playGame() {
  FixtureGame game;
  EngineConfig& c = game.config;
  c.size_code = 1;  // 800 x 600
  c.font_size = 20;
  WindowLayout a;
  a.charWidth = 24;
  a.lineHeight = 34;
  a.lineColumns = 30;
  a.lineRows = 3;
  a.windowWidth = 800;
  a.windowHeight = 160;
  a.windowX = 0;
  a.windowY = 440;
  a.textAreaWidth = 760;
  a.textAreaHeight = 120;
  a.textX = 30;
  a.textY = 24;
  c.window_a = a;
  c.window_b = a;
  c.name_plate.namePlateWidth = 180;
  c.name_plate.namePlateHeight = 40;
  c.name_plate.namePlateX = 20;
  c.name_plate.namePlateY = -36;
  c.name_plate.nameTextWidth = 160;
  c.name_plate.nameTextHeight = 36;
  c.name_plate.nameTextX = 12;
  c.name_plate.nameTextY = 2;
  c.choice_text_offset = 4;
  c.g67_default = 160;
  // No "sys_tw": the window is a plate built from "win_parts".
  game.pictures["WIN_PARTS"] = gradientPicture(48, 48);
  game.pictures["SYS_NP"] = solidPicture(180, 40, 0xE0303060);
  game.pictures["SYS_SEL"] = solidPicture(500, 40, 0xC0202020);
  game.pictures["SYS_SEL2"] = solidPicture(500, 40, 0xE0604010);
  game.pictures["MAPBASE"] = solidPicture(256, 256, 0xFF203020);
  game.pictures["MAPLIT"] = solidPicture(256, 256, 0xFFE0E0A0);
  game.scripts["_MAP"] =
      "#RULE_MAP_OLD\n"
      ":MAP1\n"
      "GRA:MAPBASE,MAPLIT\n"
      "*20,20,120,120\n"
      "*140,20,240,120\n";
  game.scripts["_start"] =
      "@BG SCDE,0\n"
      ">花子\n"
      "こんにちは。今日はいい天気ですね。散歩にでも行きましょうか？\n"
      ">\n"
      "「どちらへ行こうかな」と、少し考えた。\n"
      "@SELECT\n"
      "{\n"
      "<右の道へ行く\n"
      "!V1=1\n"
      "<左の道へ行く\n"
      "!V1=2\n"
      "}\n"
      "左の道を選んだ。\n"
      "@CLICKMAP MAP1\n"
      "{\n"
      "<東\n"
      "!V2=1\n"
      "<西\n"
      "!V2=2\n"
      "}\n"
      "@STOP\n";
  return game;
}

TEST(PlayThrough, PagesChoiceAndClickMapByMouseAndKeys) {
  std::string dir = makeTestDir("play_through");
  std::string error;
  ASSERT_FALSE(buildFixtureGame(playGame(), dir, error)) << error;
  // Frame numbers: the first page types in about 30 frames; Space hides the
  // window and a click shows it; a click ends the page; the second page
  // leads to the choice; a click on the second plate; a click ends the third
  // page; a click on the map's first area.
  const std::string input =
      "60 key SPACE\n"
      "90 click left 400 300\n"
      "130 click left 400 300\n"
      "200 move 400 250\n"
      "215 click left 400 250\n"
      "280 click left 400 300\n"
      "320 move 60 60\n"
      "340 click left 60 60\n";
  EngineRun run;
  ASSERT_TRUE(run.start(dir, input));
  Engine& e = run.e();
  e.vars.s[1] = 1;  // play mode: Space and A work in the story
  auto until = [&](int frame) {
    while (run.platform.frame() < frame && run.runFrames(1) == 1) {
    }
  };

  until(55);
  EXPECT_EQ(e.vars.s[14], 1);
  EXPECT_EQ(e.interp.name_state, 1);
  EXPECT_EQ(e.state.wait_kind, 1);
  EXPECT_FALSE(run.platform.writeScreenshot(dir + "/page1.png"));

  until(65);  // Space: the window fades out
  EXPECT_EQ(e.state.overlay_mode, 1);
  until(85);
  EXPECT_EQ(e.vars.s[14], 0);
  until(110);  // the click at 90 shows it again
  EXPECT_EQ(e.state.overlay_mode, 0);
  EXPECT_EQ(e.vars.s[14], 1);
  EXPECT_EQ(e.state.wait_kind, 1);  // that click did not end the page

  until(205);  // frame 205: the choice, the pointer on the second plate
  EXPECT_EQ(e.state.scene_state, 2);
  EXPECT_EQ(e.text.choices.count, 2);
  EXPECT_EQ(e.text.choices.choice_hover, 2);
  EXPECT_FALSE(run.platform.writeScreenshot(dir + "/choice.png"));

  until(255);  // frame 255: picked, the third page typed
  EXPECT_EQ(e.vars.v[1], 2);
  EXPECT_EQ(e.state.scene_state, 1);
  ASSERT_GE(e.text.backlog.backlog_text.size(), 2u);
  EXPECT_EQ(cp932ToUtf8Lossy(e.text.backlog.backlog_text[0]),
            "こんにちは。今日はいい天気ですね。散歩にでも行きましょうか？");
  EXPECT_EQ(cp932ToUtf8Lossy(e.text.backlog.backlog_voice[0]), "花子,");
  EXPECT_EQ(cp932ToUtf8Lossy(e.text.backlog.backlog_text[1]),
            "「どちらへ行こうかな」と、少し考えた。");

  until(330);  // frame 330: the click map, the pointer on the first area
  EXPECT_EQ(e.state.scene_state, 3);
  EXPECT_EQ(e.text.choices.choice_hover, 1);
  EXPECT_FALSE(run.platform.writeScreenshot(dir + "/clickmap.png"));

  until(360);
  EXPECT_EQ(e.vars.v[2], 1);  // then the story stops
  EXPECT_EQ(e.text.backlog.backlog_text.size(), 3u);
  std::printf("screenshots in %s\n", dir.c_str());
}

TEST(PlayThrough, AutoModeTurnsPagesAndAClickStopsIt) {
  std::string dir = makeTestDir("play_auto");
  FixtureGame game = playGame();
  game.scripts["_start"] = "一ページ目。\n二ページ目。\n三ページ目。\n四ページ目。\n@STOP\n";
  std::string error;
  ASSERT_FALSE(buildFixtureGame(game, dir, error)) << error;
  EngineRun run;
  ASSERT_TRUE(run.start(dir, "2 key A\n45 click left 10 10\n"));
  Engine& e = run.e();
  e.vars.s[1] = 1;
  e.vars.g[69] = 255;  // a = 1: a whole line at once, 14 frames after it
  run.runFrames(44);
  EXPECT_NE(e.state.auto_mode, 0);
  EXPECT_GE(e.text.backlog.backlog_text.size(), 1u);
  run.runFrames(3);  // the click only turns auto off
  EXPECT_EQ(e.state.auto_mode, 0);
  const std::size_t pages = e.text.backlog.backlog_text.size();
  run.runFrames(60);
  EXPECT_EQ(e.text.backlog.backlog_text.size(), pages);
  EXPECT_EQ(e.state.wait_kind, 1);
}

TEST(PlayThrough, StagedInputWaitsForTheChoiceAndTheMap) {
  // The same game played by an input script that clicks through the pages
  // and waits for the choice and the map instead of counting frames.
  std::string dir = makeTestDir("play_staged");
  std::string error;
  ASSERT_FALSE(buildFixtureGame(playGame(), dir, error)) << error;
  std::string err;
  auto plan = parseInputPlan(
      "every 10 click left 400 300\n"
      "wait scene_state=2 effect_wait=0\n"
      "+2 move 400 250\n"
      "+6 click left 400 250\n"
      "every 10 click left 400 300\n"
      "wait scene_state=3\n"
      "+2 move 60 60\n"
      "+6 click left 60 60\n"
      "wait V2!=0\n",
      err);
  ASSERT_TRUE(plan) << err;
  InputPlanRunner runner(std::move(*plan));
  EngineRun run;
  ASSERT_TRUE(run.start(dir));
  run.platform.addEvents(runner.takeStartEvents());
  run.platform.applyEvents();
  Engine& e = run.e();
  for (int f = 0; f < 1000 && runner.waitingLine() != 0 && run.runFrames(1) == 1; ++f) {
    runner.afterFrame(e, run.platform);
  }
  EXPECT_EQ(runner.waitingLine(), 0);
  EXPECT_EQ(e.vars.v[1], 2);  // the second plate
  EXPECT_EQ(e.vars.v[2], 1);  // the map's first area
}

}  // namespace
}  // namespace velm
