#include "graphics/graphics.h"
#include "graphics/transitions.h"
#include "script_test_util.h"

namespace velm {
namespace {

// Runs frames until the story stops or waits for a click, answering click
// waits by clearing them (as a click would).
void runToEnd(ScriptRun& t, int frames = 200) {
  for (int i = 0; i < frames && t.e().state.scene_state == 1; ++i) {
    t.e().state.wait_kind = 0;
    t.run.runFrames(1);
  }
}

TEST(ControlFlow, ArithmeticIsLeftToRight) {
  ScriptRun t("arith");
  ASSERT_TRUE(t.start("!V1=1\n!V5=V1+2*3\n!V6=10-4/2\n@STOP\n"));
  runToEnd(t, 3);
  EXPECT_EQ(t.v(5), 9);
  EXPECT_EQ(t.v(6), 3);
}

TEST(ControlFlow, FalseSingleLineIfSkipsOneRecordInTheSameFrame) {
  ScriptRun t("if1");
  ASSERT_TRUE(t.start("@IF V1=1\n!V2=5\n!V3=7\n@VSYNC\n"));
  // IF, the skipped assignment and the next one all run before VSYNC yields.
  EXPECT_EQ(t.stepUntilYield(), 4);
  EXPECT_EQ(t.v(2), 0);
  EXPECT_EQ(t.v(3), 7);
}

TEST(ControlFlow, ElseAfterASingleLineIfIsAlwaysSkipped) {
  for (int v1 : {0, 1}) {
    ScriptRun t("else1-" + std::to_string(v1));
    ASSERT_TRUE(
        t.start("!V1=" + std::to_string(v1) + "\n@IF V1=1 !V2=1\n@ELSE\n!V3=1\n!V4=1\n@STOP\n"));
    t.stepUntilYield();
    EXPECT_EQ(t.v(2), v1);
    EXPECT_EQ(t.v(3), 0) << "V1=" << v1;
    EXPECT_EQ(t.v(4), 1);
  }
}

TEST(ControlFlow, ElseBlockRunsAfterASkippedIfBlock) {
  ScriptRun t("else2");
  ASSERT_TRUE(t.start("@IF V1=1\n{\n!V2=1\n}\n@ELSE\n{\n!V3=1\n}\n@STOP\n"));
  t.stepUntilYield();
  EXPECT_EQ(t.v(2), 0);
  EXPECT_EQ(t.v(3), 1);
  EXPECT_EQ(t.e().interp.block_depth, 0);
}

TEST(ControlFlow, LoopRunsItsBlockWhileTheConditionHolds) {
  ScriptRun t("loop");
  ASSERT_TRUE(t.start("@LOOP V1<3\n{\n!V1=V1+1\n!V2=V2+10\n}\n@STOP\n"));
  t.stepUntilYield();
  EXPECT_EQ(t.v(1), 3);
  EXPECT_EQ(t.v(2), 30);
  EXPECT_EQ(t.e().interp.block_depth, 0);
}

TEST(ControlFlow, CallReturnsThroughTheAppendedEnd) {
  ScriptRun t("call");
  t.game.scripts["sub"] = "!V2=V2+1\n";
  ASSERT_TRUE(t.start("@CALL sub\n!V3=1\n@CALL SUB\n@STOP\n"));
  runToEnd(t, 10);
  EXPECT_EQ(t.v(2), 2);
  EXPECT_EQ(t.v(3), 1);
  EXPECT_EQ(t.e().interp.call_depth, 0);
  EXPECT_EQ(t.e().interp.slots[0].current_script, "_START");
}

TEST(ControlFlow, CallToALabelAndJumpDroppingTheStack) {
  ScriptRun t("jmp");
  t.game.scripts["other"] = "!V1=1\n:THERE\n!V2=1\n@END\n";
  ASSERT_TRUE(t.start("@CALL other:there\n@JMP other:THERE\n"));
  runToEnd(t, 20);
  EXPECT_EQ(t.v(1), 0);  // entered at the label both times
  EXPECT_EQ(t.v(2), 1);
  // After the JMP the stack is empty: END reports and stops the story.
  EXPECT_EQ(t.e().state.scene_state, 0);
  EXPECT_TRUE(t.reported("ネストエラーでリターンできない"));
}

TEST(ControlFlow, MissingScriptsAndLabelsAreReportedAndSkipped) {
  ScriptRun t("missing");
  ASSERT_TRUE(t.start("@CALL nowhere\n!V1=1\n@GO NOLABEL\n!V2=1\n@STOP\n"));
  t.stepUntilYield();
  EXPECT_EQ(t.v(1), 1);
  EXPECT_EQ(t.v(2), 1);
  EXPECT_EQ(t.e().interp.call_depth, 0);
  EXPECT_TRUE(t.reported("_START.S:1: script 'NOWHERE' not found"));
  EXPECT_TRUE(t.reported("_START.S:3: label 'NOLABEL' not found"));
}

TEST(ControlFlow, NineNestedCallsReturnInOrder) {
  ScriptRun t("nine");
  for (int i = 1; i <= 9; ++i) {
    std::string next = i < 9 ? "@CALL c" + std::to_string(i + 1) + "\n" : "";
    // Each level opens a block around its call, so each return must restore
    // the caller's block depth.
    t.game.scripts["c" + std::to_string(i)] = "!V" + std::to_string(i) + "=S800\n{\n" + next +
                                              "!V" + std::to_string(10 + i) + "=S801\n}\n";
  }
  ASSERT_TRUE(t.start("@CALL c1\n!V30=1\n@STOP\n"));
  runToEnd(t, 50);
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(t.v(i), i) << i;
  EXPECT_EQ(t.v(30), 1);
  EXPECT_EQ(t.e().interp.call_depth, 0);
  EXPECT_EQ(t.e().interp.block_depth, 0);
}

TEST(ControlFlow, TenthNestedCallIsRefused) {
  ScriptRun t("ten");
  t.game.scripts["deep"] = "!V1=V1+1\n@CALL deep\n";
  ASSERT_TRUE(t.start("@CALL deep\n@STOP\n"));
  runToEnd(t, 50);
  EXPECT_EQ(t.v(1), 9);
  EXPECT_TRUE(t.reported("呼び出しが深すぎる"));
}

TEST(ControlFlow, SelectPreselectionAndMenu) {
  const std::string script =
      "@SELECT V5\n{\n<one\n!V1=1\n<two\n!V1=2\n<(V9=1)three\n!V1=3\n}\n!V2=1\n@STOP\n";
  {
    ScriptRun t("sel2");
    ASSERT_TRUE(t.start("!V5=2\n" + script));
    t.stepUntilYield();
    EXPECT_EQ(t.v(1), 2);
    EXPECT_EQ(t.v(2), 1);
    EXPECT_EQ(t.e().interp.block_depth, 0);
  }
  {
    ScriptRun t("sel0");
    ASSERT_TRUE(t.start(script));
    t.stepUntilYield();
    EXPECT_EQ(t.e().state.scene_state, 2);  // the menu is offered
    EXPECT_EQ(t.e().interp.choice_count[1], 2);
    EXPECT_EQ(cp932ToUtf8Lossy(t.e().interp.choice_text[1][1]), "two");
    EXPECT_EQ(t.e().interp.option_enabled[2], 0);
    // The player picks option 2 once the choices have faded in: the story
    // resumes in its body.
    endTransition(t.e());
    t.e().interp.slots[0].resume_pc = t.e().interp.choice_target[1][1];
    t.e().state.scene_state = 1;
    t.stepUntilYield();
    EXPECT_EQ(t.v(1), 2);
    EXPECT_EQ(t.v(2), 1);
    EXPECT_EQ(t.e().interp.block_depth, 0);
  }
  {
    // A preselection beyond the options offers the menu.
    ScriptRun t("sel9");
    ASSERT_TRUE(t.start("!V5=9\n" + script));
    t.stepUntilYield();
    EXPECT_EQ(t.e().state.scene_state, 2);
  }
}

TEST(ControlFlow, SwitchTakesTheFirstTrueOptionOrNone) {
  const std::string script = "@SWITCH\n{\n<(V1=1)\n!V2=1\n<(V1>0)\n!V2=2\n}\n!V3=1\n@STOP\n";
  const std::pair<int, int> cases[] = {{1, 1}, {5, 2}, {0, 0}};
  for (auto [v1, v2] : cases) {
    ScriptRun t("switch" + std::to_string(v1));
    ASSERT_TRUE(t.start("!V1=" + std::to_string(v1) + "\n" + script));
    t.stepUntilYield();
    EXPECT_EQ(t.v(2), v2) << v1;
    EXPECT_EQ(t.v(3), 1);
    EXPECT_EQ(t.e().interp.block_depth, 0);
  }
}

TEST(ControlFlow, BreakLeavesTheMenu) {
  ScriptRun t("break");
  ASSERT_TRUE(t.start("@SWITCH\n{\n<\n!V1=1\n@BREAK\n!V1=2\n}\n!V2=1\n@STOP\n"));
  t.stepUntilYield();
  EXPECT_EQ(t.v(1), 1);
  EXPECT_EQ(t.v(2), 1);
}

// BREAK at a menu's own level goes to the menu's end; elsewhere it leaves
// the nearest enclosing loop or menu; with neither it is reported and the
// story goes on (it used to jump to the script's first record). V9 counts
// how often the script started.
TEST(ControlFlow, BreakLeavesTheNearestLoopOrMenu) {
  struct Case {
    const char* name;
    const char* body;
    int v1, v2;
    bool reported;
  };
  const Case cases[] = {
      {"menu-level", "@SWITCH\n{\n<\n!V1=1\n@BREAK\n!V1=2\n}\n!V2=1\n", 1, 1, false},
      {"if-in-menu", "@SWITCH\n{\n<\n!V1=1\n@IF V1=1\n{\n@BREAK\n}\n!V1=2\n}\n!V2=1\n", 1, 1,
       false},
      {"loop", "@LOOP V1<5\n{\n!V1=V1+1\n@BREAK\n!V1=9\n}\n!V2=1\n", 1, 1, false},
      {"if-in-loop", "@LOOP\n{\n!V1=V1+1\n@IF V1=3\n{\n@BREAK\n}\n}\n!V2=1\n", 3, 1, false},
      {"loop-in-menu", "@SWITCH\n{\n<\n@LOOP\n{\n!V1=V1+1\n@BREAK\n}\n!V2=V2+1\n}\n!V2=V2+1\n", 1,
       2, false},
      {"if-alone", "@IF V1=0\n{\n!V1=1\n@BREAK\n!V1=2\n}\n!V2=1\n", 2, 1, true},
      {"bare", "!V1=1\n@BREAK\n!V2=1\n", 1, 1, true},
  };
  for (const Case& c : cases) {
    ScriptRun t(std::string("break-") + c.name);
    ASSERT_TRUE(t.start(std::string("!V9=V9+1\n") + c.body + "@STOP\n")) << c.name;
    t.stepUntilYield();
    EXPECT_EQ(t.v(9), 1) << c.name;
    EXPECT_EQ(t.v(1), c.v1) << c.name;
    EXPECT_EQ(t.v(2), c.v2) << c.name;
    EXPECT_EQ(t.e().interp.block_depth, 0) << c.name;
    EXPECT_EQ(t.e().state.scene_state, 1) << c.name;
    EXPECT_EQ(t.reported("BREAK outside"), c.reported) << c.name;
  }
}

TEST(ControlFlow, S10PacesOneRecordAFrame) {
  ScriptRun t("s10");
  ASSERT_TRUE(t.start("!S10=1\n!V1=1\n!V2=1\n@IF V1=0\n!V3=1\n!V4=1\n@STOP\n"));
  EXPECT_EQ(t.stepUntilYield(), 1);  // !S10=1 itself yields
  EXPECT_EQ(t.stepUntilYield(), 1);
  EXPECT_EQ(t.v(1), 1);
  EXPECT_EQ(t.v(2), 0);
  t.stepUntilYield();                // V2
  EXPECT_EQ(t.stepUntilYield(), 1);  // IF
  // The skipped record does not yield: it and the next record run together.
  EXPECT_EQ(t.stepUntilYield(), 2);
  EXPECT_EQ(t.v(3), 0);
  EXPECT_EQ(t.v(4), 1);
}

TEST(ControlFlow, ALoopThatNeverYieldsStillEndsTheFrame) {
  ScriptRun t("forever");
  ASSERT_TRUE(t.start(":A\n!V1=V1+1\n@GO A\n"));
  EXPECT_EQ(t.run.runFrames(3), 3);
  EXPECT_GT(t.v(1), 0);
}

}  // namespace
}  // namespace velm
