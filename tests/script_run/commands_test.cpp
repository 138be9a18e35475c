#include "engine/commands.h"

#include "script/interpreter/interpreter.h"
#include "script_test_util.h"

namespace velm {
namespace {

TEST(Commands, ReadTextTrackingAndSkipByG65) {
  struct Case {
    int g65;
    bool read_before;
    int skip_requested;
    int skip_after;
  };
  const Case cases[] = {
      {0, false, 0, 0},                    // unread text stops skipping
      {1, false, 1, 0}, {2, false, 0, 1},  // G65 = 2 skips through unread text
      {1, true, 1, 1},                     // read text resumes a requested skip
      {1, true, 0, 0},  {0, true, 0, 1},   // G65 = 0 leaves the skip as it is on read text
  };
  for (const auto& c : cases) {
    ScriptRun t("read");
    ASSERT_TRUE(t.start("Hello\n"));
    Engine& e = t.e();
    e.vars.g[65] = c.g65;
    e.state.skip_mode = 1;
    e.state.skip_requested = c.skip_requested;
    const std::int64_t bit = e.interp.read_base + 0;
    if (c.read_before) {
      e.interp.read_text_bits[static_cast<std::size_t>(bit / 8)] |=
          static_cast<std::uint8_t>(1 << (bit % 8));
    }
    EXPECT_EQ(t.stepUntilYield(), 1);
    EXPECT_EQ(e.state.skip_mode, c.skip_after) << "G65=" << c.g65 << " read=" << c.read_before;
    EXPECT_EQ(e.interp.line_already_read, c.read_before ? 1 : 0);
    EXPECT_TRUE(readTextBit(e.interp, bit));  // shown now, so read from now on
    EXPECT_EQ(cp932ToUtf8Lossy(e.interp.current_text), "Hello");
  }
}

TEST(Commands, PageAndClickWaits) {
  ScriptRun t("waits");
  ASSERT_TRUE(t.start("Hello\n=\n"));
  Engine& e = t.e();
  t.stepUntilYield();  // text
  t.stepUntilYield();  // automatic page-end wait
  EXPECT_EQ(e.state.wait_kind, 1);
  e.state.wait_kind = 0;
  e.state.auto_mode = 3;
  t.stepUntilYield();  // '='
  EXPECT_EQ(e.state.wait_kind, 2);
  EXPECT_EQ(e.state.auto_countdown, (20 / 15 + 5) * 4);
}

TEST(Commands, BackgroundTransitionsAndTheWindow) {
  struct Case {
    int t;
    int records;  // records run before the step yields
    int s14;
  };
  const Case cases[] = {{0, 2, 1}, {1, 1, 1}, {2, 1, 0}};
  for (const auto& c : cases) {
    ScriptRun t("bg");
    ASSERT_TRUE(t.start("@BG bg01," + std::to_string(c.t) + "\n@STOP\n"));
    t.e().vars.s[14] = 1;
    EXPECT_EQ(t.stepUntilYield(), c.records) << c.t;
    EXPECT_EQ(t.s(14), c.s14) << c.t;
  }
}

TEST(Commands, SpriteNamesKeepTheDash) {
  ScriptRun t("spr");
  ASSERT_TRUE(t.start("@SPR A,B,C,0\n@SPR -,D\n@STOP\n"));
  t.stepUntilYield();
  const auto& names = t.e().interp.sprite_names;
  EXPECT_EQ(names[0], "A");
  EXPECT_EQ(names[1], "D");
  EXPECT_EQ(names[2], "C");
  EXPECT_EQ(t.e().interp.sprite_count, 2);
}

TEST(Commands, ObjectPicturesAreNumberedByFirstLoad) {
  ScriptRun t("obj");
  ASSERT_TRUE(
      t.start("@OBJ_LOAD 1,STAR\n@OBJ_LOAD 2,MOON,2\n@OBJ_LOAD 3,star\n"
              "@OBJ_SET 3,OFF\n@OBJ_SET 3,PRI\n@OBJ_SET 3,10,V5\n"
              "@OBJECT CLR\n@OBJ_LOAD 4,MOON\n@STOP\n"));
  Engine& e = t.e();
  e.vars.v[5] = 77;
  for (int i = 0; i < 6; ++i) scriptStep(e);
  auto obj = [&](int n, int f) { return e.vars.s[static_cast<std::size_t>(200 + 6 * n + f)]; };
  EXPECT_EQ(obj(1, 0), 1 * 256 + 0);
  EXPECT_EQ(obj(2, 0), 2 * 256 + 1);
  EXPECT_EQ(obj(3, 0), 2 * 256 + 0);  // same picture as object 1, now above the window
  EXPECT_EQ(obj(3, 1), 10);
  EXPECT_EQ(obj(3, 2), 77);
  EXPECT_EQ(obj(1, 3), 255);
  EXPECT_EQ(obj(1, 4), 256);
  t.stepUntilYield();
  EXPECT_EQ(obj(1, 0), 0);            // cleared
  EXPECT_EQ(obj(4, 0), 1 * 256 + 0);  // first picture after a clear is number 0
  ASSERT_EQ(e.interp.object_picture_names.size(), 1u);
}

TEST(Commands, ObjectPackStoresSignedPairs) {
  ScriptRun t("pack");
  ASSERT_TRUE(t.start("@OBJ_PACK 2,10,-20,300,4\n@STOP\n"));
  t.stepUntilYield();
  auto anim = [&](int f) { return t.s(400 + 20 * 2 + f); };
  EXPECT_EQ(anim(3), 2);
  EXPECT_EQ(anim(4), 10);
  EXPECT_EQ(anim(5), -20);
  EXPECT_EQ(anim(6), 300);
  EXPECT_EQ(anim(7), 4);
}

TEST(Commands, WhipperStaysOnItsRecord) {
  ScriptRun t("whip");
  ASSERT_TRUE(t.start("!V1=1\n@WHIPPER 1\n!V2=1\n"));
  t.run.runFrames(5);
  EXPECT_EQ(t.v(1), 1);
  EXPECT_EQ(t.v(2), 0);
  EXPECT_EQ(t.e().state.scene_state, 1);
}

TEST(Commands, SleepWaitsUnlessSkipping) {
  for (int skip : {0, 1}) {
    ScriptRun t("sleep");
    ASSERT_TRUE(t.start("@SLEEP 500\n@STOP\n"));
    t.e().state.skip_mode = skip;
    t.stepUntilYield();
    EXPECT_EQ(t.e().state.wait_ms, skip ? 0 : 500);
  }
}

TEST(Commands, ShakeKindsAndPeriods) {
  struct Case {
    const char* args;
    int skip;
    int kind, amplitude, period;
  };
  const Case cases[] = {{"0,0,0", 0, 1, 10, 8},
                        {"0,0,0", 1, 1, 10, 4},
                        {"3,0,0", 0, 4, 10, 8},
                        {"1,20,300", 0, 2, 20, 4},
                        {"0,5,10", 1, 1, 5, 2}};
  for (const auto& c : cases) {
    ScriptRun t("shake");
    ASSERT_TRUE(t.start(std::string("@SHAKE ") + c.args + "\n@STOP\n"));
    t.e().state.skip_mode = c.skip;
    scriptStep(t.e());
    const Interpreter& in = t.e().interp;
    EXPECT_EQ(in.shake_kind, c.kind) << c.args;
    EXPECT_EQ(in.shake_amplitude, c.amplitude) << c.args;
    EXPECT_EQ(in.shake_timer, c.period) << c.args;
    EXPECT_EQ(in.shake_period, c.period) << c.args;
    EXPECT_EQ(t.e().state.effect_wait, 1);
  }
}

TEST(Commands, BringSetsS52OnlyWithACount) {
  ScriptRun t("bring");
  ASSERT_TRUE(t.start("@BRING FAST,2,3\n!V1=S52\n@BRING FAST\n!V2=S52\n@STOP\n"));
  t.stepUntilYield();
  EXPECT_EQ(t.v(1), 2);
  EXPECT_EQ(t.v(2), 2);
}

TEST(Commands, GameClearSetsE999AndGameInitKeepsIt) {
  ScriptRun t("clear");
  ASSERT_TRUE(t.start("!V1=5\n!F3=1\n@GAMECLR\n@GAMEINIT\n@STOP\n"));
  t.stepUntilYield();
  EXPECT_TRUE(flagBit(t.e().vars.e, 999));
  EXPECT_EQ(t.v(1), 0);
  EXPECT_FALSE(flagBit(t.e().vars.f, 3));
  EXPECT_EQ(t.s(70), 320);  // the sprite x table is filled again
  EXPECT_EQ(t.s(84), 820);
}

TEST(Commands, SpeakerNamesAndVoices) {
  ScriptRun t("names");
  ASSERT_TRUE(t.start(">$1\n>花子\n@CV A001\n@STOP\n"));
  t.e().interp.name_strings[1] = "Taro";
  t.stepUntilYield();
  EXPECT_EQ(cp932ToUtf8Lossy(t.e().interp.speaker_name), "花子");
  EXPECT_EQ(t.e().interp.last_voice, "A001");
  EXPECT_EQ(t.e().interp.voice_name, "A001");
}

}  // namespace
}  // namespace velm
