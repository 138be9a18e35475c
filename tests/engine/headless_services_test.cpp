// The headless platform's display, text input, audio and web services, the
// options that shape its display, and its clock: a query costs a
// microsecond, so a script that never yields runs as far in one frame as it
// would in a window and still ends its slice.
#include <gtest/gtest.h>

#include "core/system_variables.h"
#include "platform/cp932.h"
#include "platform/headless/headless_platform.h"
#include "screens/display_modes.h"
#include "script/interpreter/interpreter.h"
#include "script_run/script_test_util.h"

namespace velm {
namespace {

TEST(HeadlessOptions, DesktopAndDisplayModes) {
  int w = 0, h = 0;
  EXPECT_TRUE(parseSize("1280x720", w, h));
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  for (const char* bad :
       {"", "1280", "x720", "1280x", "0x720", "1280x-1", "99999x10", "12a0x720"}) {
    EXPECT_FALSE(parseSize(bad, w, h)) << bad;
  }
  auto modes = parseDisplayModes("800x600x32,1280x1024x16");
  ASSERT_TRUE(modes);
  EXPECT_EQ(*modes, (std::vector<DisplayMode>{{800, 600, 32}, {1280, 1024, 16}}));
  for (const char* bad : {"", "800x600", "800x600x24", "800x600x32,", ",800x600x32", "axbxc"}) {
    EXPECT_FALSE(parseDisplayModes(bad)) << bad;
  }
}

TEST(HeadlessPlatform, DisplaySwitchesOnlyToOfferedModes) {
  HeadlessPlatform p;
  p.setDesktopSize(1280, 720);
  p.setDisplayModes({{800, 600, 32}, {1280, 720, 16}});
  ASSERT_FALSE(p.openWindow({800, 600}));
  EXPECT_EQ(p.desktopWidth(), 1280);
  EXPECT_EQ(p.displayModes().size(), 2u);
  struct Case {
    DisplayKind kind;
    int w, h, depth;
    bool fails;
  } cases[] = {
      {DisplayKind::FullScreen, 1280, 720, 32, true},  // offered at 16 bits only
      {DisplayKind::FullScreen, 1280, 720, 16, false},
      {DisplayKind::FullScreen, 1024, 768, 32, true},
      {DisplayKind::Desktop, 1067, 600, 32, false},
      {DisplayKind::Desktop, 0, 600, 32, true},
      {DisplayKind::Windowed, 800, 600, 32, false},
  };
  for (const auto& c : cases) {
    const DisplayKind before = p.displayKind();
    const int bw = p.backBuffer().width;
    EXPECT_EQ(p.setDisplay(c.kind, c.w, c.h, c.depth), c.fails) << c.w << "x" << c.h;
    if (c.fails) {
      EXPECT_EQ(p.displayKind(), before);
      EXPECT_EQ(p.backBuffer().width, bw);
    } else {
      EXPECT_EQ(p.displayKind(), c.kind);
      EXPECT_EQ(p.backBuffer().width, c.w);
      EXPECT_EQ(p.backBuffer().height, c.h);
      EXPECT_EQ(p.backBuffer().pixels.size(), static_cast<std::size_t>(c.w) * c.h * 4);
    }
  }
}

TEST(HeadlessPlatform, TextAndCompositionEventsWhileTextInputRuns) {
  std::string error;
  // "あい" composed, then "あ" committed; the frame-0 text comes before the
  // name entry starts and is no text.
  auto events = parseInputScript(
      "0 text x\n1 compose \xE3\x81\x82\xE3\x81\x84\n2 text \xE3\x81\x82\n", error);
  ASSERT_TRUE(events) << error;
  HeadlessPlatform p;
  p.setEvents(*events);
  ASSERT_FALSE(p.openWindow({640, 480}));
  EXPECT_EQ(p.takeCommittedText(), "");
  p.startTextInput({110, 330, 160, 24});
  EXPECT_EQ(p.textInputArea().x, 110);
  p.presentFrame();
  EXPECT_EQ(p.composition().text, "\x82\xA0\x82\xA2");
  EXPECT_EQ(p.composition().caret, 4);
  EXPECT_EQ(p.takeCommittedText(), "");
  p.presentFrame();
  EXPECT_EQ(p.composition().text, "");
  EXPECT_EQ(p.takeCommittedText(), "\x82\xA0");
  EXPECT_EQ(p.takeCommittedText(), "");
  p.stopTextInput();
  EXPECT_FALSE(p.textInputActive());
}

TEST(HeadlessClock, AQueryCostsAMicrosecondAndAFrameItsMilliseconds) {
  HeadlessPlatform p;
  p.setFrameMs(16);
  ASSERT_FALSE(p.openWindow({64, 48}));
  std::int64_t last = 0;
  for (int i = 0; i < 2500; ++i) last = p.milliseconds();
  EXPECT_EQ(last, 2);  // 2,500 microseconds
  p.presentFrame();
  EXPECT_EQ(p.milliseconds(), 18);
}

// Runs `script` as "_start" for one frame; returns V1.
int afterOneFrame(const std::string& name, const std::string& script) {
  ScriptRun t(name);
  if (!t.start(script)) return -1;
  EXPECT_EQ(t.run.runFrames(1), 1);
  EXPECT_EQ(t.e().state.frame_count, 1);
  return t.v(1) + (t.v(2) == 1 ? 1000000 : 0);
}

TEST(HeadlessClock, ALongLoopFinishesWithinOneFrame) {
  // 2,000 passes of a loop that never yields: all in the first frame.
  EXPECT_EQ(afterOneFrame("loop2000", "@LOOP V1<2000\n{\n!V1=V1+1\n}\n!V2=1\n@STOP\n"),
            2000 + 1000000);
}

TEST(HeadlessClock, AScriptThatNeverYieldsEndsItsSliceTheSameWayEachRun) {
  const std::string endless = "@LOOP V3=0\n{\n!V1=V1+1\n}\n";
  const int first = afterOneFrame("endless1", endless);
  EXPECT_GT(first, 2000) << "thousands of records in a frame";
  EXPECT_EQ(afterOneFrame("endless2", endless), first);
}

TEST(HeadlessWeb, AddressesAreRecordedAndRefusalsReported) {
  ScriptRun t("web");
  // "//" starts a comment in a script line, so web addresses that scripts can
  // write are mailto: ones; "file:" and "-x" are refused.
  ASSERT_TRUE(
      t.start("@WEB mailto:someone@example.org\n@WEB -x\n@WEB file:///etc/passwd\n@STOP\n"));
  t.run.runFrames(8);
  EXPECT_EQ(t.run.platform.openedAddresses(),
            std::vector<std::string>{"mailto:someone@example.org"});
  EXPECT_TRUE(t.reported("WEB mailto:someone@example.org: opened"));
  EXPECT_TRUE(t.reported("WEB -x: refused"));
  EXPECT_TRUE(t.reported("WEB file:: refused"));
}

// A browser would open behind a picture covering the screen, so an address
// that is opened brings the game back to its window first; a refused one
// leaves the display as it is.
TEST(HeadlessWeb, OpenedAddressGoesBackToTheWindowFirst) {
  struct Case {
    const char* script;
    int want_mode;
  } cases[] = {
      {"@WEB mailto:someone@example.org\n@STOP\n", kScreenWindowed},
      {"@WEB file:///etc/passwd\n@STOP\n", kScreenDesktopFit},
  };
  for (const auto& c : cases) {
    ScriptRun t("web-mode");
    ASSERT_TRUE(t.start(c.script));
    ASSERT_EQ(setScreenMode(t.run.e(), kScreenDesktopFit), 0);
    t.run.runFrames(8);
    EXPECT_EQ(settingValue(t.run.e().vars, kSettingScreenMode), c.want_mode) << c.script;
  }
}

}  // namespace
}  // namespace velm
