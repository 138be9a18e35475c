/*
 * Tests the text formats that drive headless input. parseInputScript turns frame-numbered lines
 * into platform events, splitting clicks and keys into press and release pairs. parseInputPlan
 * adds "every" repeats and "wait" stages, whose "+N" events follow once their conditions hold.
 * Both report errors by line, and the headless platform delivers parsed events at their frame.
 */
#include <gtest/gtest.h>

#include "engine/input_plan.h"
#include "platform/headless/headless_platform.h"

namespace velm {
namespace {

using K = InputEvent::Kind;

// Thirteen event lines give seventeen events. Both clicks and the key each split into two events a
// frame apart, and the positioned click adds a leading move, so "key RETURN" lands at indexes 7
// and 8.
TEST(InputScript, ParsesEveryEventKind) {
  std::string err;
  auto ev = parseInputScript(
      "# comment\n"
      "0 move 10 20\n"
      "1 click left\n"
      "3 click right 5 6\n"
      "4 wheel -2\n"
      "5 key RETURN\n"
      "6 keydown 29\n"
      "7 keyup lcontrol\n"
      "8 drop /tmp/OPENING.TXT\n"
      "9 menu ゲーム終了\n"
      "10 text 太郎\n"
      "11 inactive\n"
      "12 active\n"
      "13 close\n",
      err);
  ASSERT_TRUE(ev) << err;
  ASSERT_EQ(ev->size(), 17u);
  EXPECT_EQ((*ev)[0].kind, K::Move);
  EXPECT_EQ((*ev)[1].kind, K::Press);
  EXPECT_EQ((*ev)[2].kind, K::Release);  // click: press at 1, release at 2
  EXPECT_EQ((*ev)[2].frame, 2);
  EXPECT_EQ((*ev)[3].kind, K::Move);  // click with a position moves first
  EXPECT_EQ((*ev)[3].x, 5);
  // Key names parse in any case: "keyup lcontrol" at index 10 carries the same value as "keydown
  // 29".
  EXPECT_EQ((*ev)[7].value, 28);
  EXPECT_EQ((*ev)[8].kind, K::KeyUp);
  EXPECT_EQ((*ev)[8].frame, 6);
  EXPECT_EQ((*ev)[10].kind, K::KeyUp);
  EXPECT_EQ((*ev)[10].value, 29);
  EXPECT_EQ((*ev)[12].text, "\x83\x51\x81\x5B\x83\x80\x8F\x49\x97\xB9");  // ゲーム終了 in CP932
}

TEST(InputScript, MalformedLinesNameTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"0 move 10\n", "line 1"},      {"\n\nx click left\n", "line 3"},
      {"0 click middle\n", "line 1"}, {"0 key NOSUCHKEY\n", "line 1"},
      {"0 fly\n", "line 1"},          {"0 close now\n", "line 1"},
      {"-1 close\n", "line 1"},       {"0 drop\n", "line 1"},
      {"0 key 300\n", "line 1"},
  };
  for (auto [text, where] : cases) {
    std::string err;
    EXPECT_FALSE(parseInputScript(text, err)) << text;
    EXPECT_NE(err.find(where), std::string::npos) << err;
  }
}

TEST(InputScript, EventsReachThePlatformAtTheirFrame) {
  std::string err;
  // The menu line comes after frame 2's wheel in the text yet fires at frame 1, so delivery
  // follows frame numbers, not line order.
  auto ev = parseInputScript("1 click left 30 40\n2 wheel 3\n1 menu A\n", err);
  ASSERT_TRUE(ev) << err;
  HeadlessPlatform p;
  p.setEvents(*ev);
  p.openWindow({64, 48});
  p.addMenuItem("", "A");
  // Until the first presentFrame the platform is at frame 0, so nothing scheduled for frame 1 is
  // visible yet.
  EXPECT_EQ(p.pointerButtons(), 0);
  EXPECT_FALSE(p.menuItemChosen("A"));
  p.presentFrame();  // now frame 1
  int x = 0;
  int y = 0;
  p.pointerPosition(x, y);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  EXPECT_EQ(p.pointerButtons(), kButtonLeft);
  EXPECT_TRUE(p.menuItemChosen("A"));
  EXPECT_FALSE(p.menuItemChosen("A"));  // reported once
  p.presentFrame();
  EXPECT_EQ(p.pointerButtons(), 0);
  // takeWheel hands over the accumulated wheel once, then reads zero.
  EXPECT_EQ(p.takeWheel(), 3);
  EXPECT_EQ(p.takeWheel(), 0);
}

TEST(InputPlan, StagesWaitForConditionsAndPlaceEventsAfterThem) {
  std::string err;
  auto plan = parseInputPlan(
      "5 key A\n"
      "every 10 click left 1 2\n"
      "wait scene_state=2 effect_wait=0 script=story1\n"
      "+3 move 320 95\n"
      "+6 click left\n"
      "wait V20>=4 F12!=0\n",
      err);
  ASSERT_TRUE(plan) << err;
  EXPECT_EQ(plan->timed.size(), 2u);  // key A: down at 5, up at 6
  ASSERT_EQ(plan->stages.size(), 3u);
  // The "every" line becomes the first stage, holding its expanded events for repetition.
  EXPECT_EQ(plan->stages[0].every, 10);
  EXPECT_EQ(plan->stages[0].repeat.size(), 3u);  // move, press, release
  const InputStage& choice = plan->stages[1];
  EXPECT_EQ(choice.line, 3);
  ASSERT_EQ(choice.when.size(), 3u);
  EXPECT_EQ(choice.when[2].field, "script");
  // Script names are kept in uppercase for comparison.
  EXPECT_EQ(choice.when[2].text, "STORY1");
  ASSERT_EQ(choice.events.size(), 3u);
  // "+N" frames count from when the stage's conditions hold. The click at +6 therefore releases at
  // 7.
  EXPECT_EQ(choice.events[0].frame, 3);
  EXPECT_EQ(choice.events[2].frame, 7);  // the release of the click at +6
  const InputStage& last = plan->stages[2];
  ASSERT_EQ(last.when.size(), 2u);
  EXPECT_EQ(last.when[0].field, "v");
  EXPECT_EQ(last.when[0].index, 20);
  EXPECT_EQ(last.when[0].op, InputCondition::Op::kGe);
  EXPECT_EQ(last.when[1].op, InputCondition::Op::kNe);
}

TEST(InputPlan, MalformedLinesNameTheLine) {
  // A second "every" line fails on its own line, and so does a line with no frame number.
  const std::pair<const char*, const char*> cases[] = {
      {"wait\n", "line 1"},
      {"\nwait nosuch=1\n", "line 2"},
      {"wait V99999=1\n", "line 1"},
      {"wait script<STORY1\n", "line 1"},
      {"wait scene_state=\n", "line 1"},
      {"wait scene_state=x\n", "line 1"},
      {"+x click left\n", "line 1"},
      {"+3 fly\n", "line 1"},
      {"every 1 click left\n", "line 1"},
      {"every 5 key A\nevery 5 key B\n", "line 2"},
      {"\n\n0 move 10\n", "line 3"},
      {"click left\n", "line 1"},
  };
  for (auto [text, where] : cases) {
    std::string err;
    EXPECT_FALSE(parseInputPlan(text, err)) << text;
    EXPECT_NE(err.find(where), std::string::npos) << text << ": " << err;
  }
}

}  // namespace
}  // namespace velm
