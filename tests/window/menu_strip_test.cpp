// The menu strip's contents, layout and pointer handling, the picture's
// placement in the window, the key table and the menu painting.
#include "platform/sdl/menu_strip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/sdl/menu_font.h"
#include "platform/sdl/menu_paint.h"
#include "platform/sdl/message_box.h"
#include "platform/sdl/scancodes.h"
#include "platform/sdl/view_geometry.h"
#include "platform/sdl/window_icon.h"

namespace velm {
namespace {

// Every label is 10 pixels a byte wide, so label "Quit" is 4*10 + 2*8 = 56.
MenuStrip makeMenu() {
  // Labels are measured at 10 pixels a byte, and each label is 16 pixels wider than its text. So
  // "Quit" and "Save" take 56 each, and "Opt" takes 30 + 16 = 46, which puts the three labels at x
  // 0, 56 and 112.
  MenuStrip m([](const std::string& s) { return static_cast<int>(s.size()) * 10; });
  // An empty parent adds a label to the strip, and a named parent adds a row to that label's list.
  // Labels keep the order of their add calls, so Quit, Save and Opt become top indices 0, 1 and 2.
  m.add("", "Quit");
  m.add("Quit", "Title");
  m.add("Quit", "End");
  m.add("", "Save");
  m.add("", "Opt");
  m.add("Opt", "Sound");
  return m;
}

// Window positions used by the scenarios.
constexpr int kStripY = 10;
// Each x lies inside one label's span, and kStripY lies inside the label height of kHeight - 1.
constexpr int kQuitX = 20;  // label "Quit": x 0-55
constexpr int kSaveX = 70;  // label "Save": x 56-111
constexpr int kOptX = 120;  // label "Opt": x 112-157
// Lies beyond the natural width of 158, so a press here hits the strip but no label.
constexpr int kPastLabels = 300;
// Rows of the list of "Quit" (x 0-119): row 0 y 24-45, row 1 y 46-67.
constexpr int kRow0Y = 30;
constexpr int kRow1Y = 50;
constexpr int kRowX = 40;
// Lies below the strip and below the open list, where the game's picture starts taking the
// pointer.
constexpr int kPictureY = 200;

// Only Press, Release, Other and Cancel check taken. A Move step's taken value is never compared.
struct Step {
  enum Kind { Press, Release, Move, Other, Cancel } kind;
  int x = 0;
  int y = 0;
  bool taken = false;  // expected result of press, release, pressOther, cancel
};

// A scenario starts from a fresh makeMenu(), applies its enable() calls in order, runs its steps,
// and then checks both the open list and every pending choice.
struct Scenario {
  const char* name;
  std::vector<std::pair<std::string, bool>> enabled;  // enable() calls before the steps
  std::vector<Step> steps;
  std::vector<std::string> chosen;  // labels chosen, each once
  int open_at_end;                  // openIndex() after the steps
};

// Once the expected choices are taken, each of these labels must report nothing left. An extra or
// repeated choice therefore fails the scenario.
const std::vector<std::string> kAllLabels = {"Quit", "Title", "End", "Save", "Opt", "Sound"};

// Taken means the strip consumed the event. Events that are not taken go on to the game, as the
// scenarios for picture clicks with no list open show.
const Scenario kScenarios[] = {
    {"click on a label without a list chooses it",
     {},
     {{Step::Press, kSaveX, kStripY, true}, {Step::Release, kSaveX, kStripY, true}},
     {"Save"},
     -1},
    {"release away from the pressed label chooses nothing",
     {},
     {{Step::Press, kSaveX, kStripY, true}, {Step::Release, kPastLabels, kStripY, true}},
     {},
     -1},
    {"click on a label with a list opens it and chooses nothing",
     {},
     {{Step::Press, kQuitX, kStripY, true}, {Step::Release, kQuitX, kStripY, true}},
     {},
     0},
    {"click on a row chooses it and closes the list",
     {},
     {{Step::Press, kQuitX, kStripY, true},
      {Step::Release, kQuitX, kStripY, true},
      {Step::Press, kRowX, kRow1Y, true},
      {Step::Release, kRowX, kRow1Y, true}},
     {"End"},
     -1},
    {"press on a label, drag to a row and release chooses the row",
     {},
     {{Step::Press, kQuitX, kStripY, true},
      {Step::Move, kRowX, kRow0Y},
      {Step::Release, kRowX, kRow0Y, true}},
     {"Title"},
     -1},
    {"second click on an open label closes its list",
     {},
     {{Step::Press, kQuitX, kStripY, true},
      {Step::Release, kQuitX, kStripY, true},
      {Step::Press, kQuitX, kStripY, true},
      {Step::Release, kQuitX, kStripY, true}},
     {},
     -1},
    {"a disabled row cannot be chosen and the list stays",
     {{"End", false}},
     {{Step::Press, kQuitX, kStripY, true},
      {Step::Release, kQuitX, kStripY, true},
      {Step::Press, kRowX, kRow1Y, true},
      {Step::Release, kRowX, kRow1Y, true}},
     {},
     0},
    {"a disabled label neither opens nor is chosen",
     {{"Quit", false}, {"Save", false}},
     {{Step::Press, kQuitX, kStripY, true},
      {Step::Release, kQuitX, kStripY, true},
      {Step::Press, kSaveX, kStripY, true},
      {Step::Release, kSaveX, kStripY, true}},
     {},
     -1},
    {"a re-enabled row can be chosen",
     {{"End", false}, {"End", true}},
     {{Step::Press, kQuitX, kStripY, true}, {Step::Release, kRowX, kRow1Y, true}},
     {"End"},
     -1},
    {"a click in the picture with no list open reaches the game",
     {},
     {{Step::Press, kRowX, kPictureY, false}, {Step::Release, kRowX, kPictureY, false}},
     {},
     -1},
    {"a click in the picture closes an open list and is taken",
     {},
     {{Step::Press, kQuitX, kStripY, true},
      {Step::Release, kQuitX, kStripY, true},
      {Step::Press, kRowX, kPictureY, true},
      {Step::Release, kRowX, kPictureY, true}},
     {},
     -1},
    {"a click on the empty strip is taken",
     {},
     {{Step::Press, kPastLabels, kStripY, true}, {Step::Release, kPastLabels, kStripY, true}},
     {},
     -1},
    {"pointing at another label with a list switches the open list",
     {},
     {{Step::Press, kQuitX, kStripY, true},
      {Step::Release, kQuitX, kStripY, true},
      {Step::Move, kOptX, kStripY},
      {Step::Press, kOptX + 10, kRow0Y, true},
      {Step::Release, kOptX + 10, kRow0Y, true}},
     {"Sound"},
     -1},
    {"pointing at a label without a list keeps the open list",
     {},
     {{Step::Press, kQuitX, kStripY, true},
      {Step::Release, kQuitX, kStripY, true},
      {Step::Move, kSaveX, kStripY}},
     {},
     0},
    {"right button: taken on the strip, not in the picture",
     {},
     {{Step::Other, kSaveX, kStripY, true}, {Step::Other, kRowX, kPictureY, false}},
     {},
     -1},
    {"right button in the picture closes an open list",
     {},
     {{Step::Press, kQuitX, kStripY, true},
      {Step::Release, kQuitX, kStripY, true},
      {Step::Other, kRowX, kPictureY, true}},
     {},
     -1},
    {"escape closes an open list, and only then is taken",
     {},
     {{Step::Cancel, 0, 0, false},
      {Step::Press, kQuitX, kStripY, true},
      {Step::Release, kQuitX, kStripY, true},
      {Step::Cancel, 0, 0, true}},
     {},
     -1},
    {"two clicks choose the item twice",
     {},
     {{Step::Press, kSaveX, kStripY, true},
      {Step::Release, kSaveX, kStripY, true},
      {Step::Press, kSaveX, kStripY, true},
      {Step::Release, kSaveX, kStripY, true}},
     {"Save", "Save"},
     -1},
};

// A new menu is built for each scenario, so no open list, highlight or pending choice leaks from
// one scenario into the next.
TEST(MenuStrip, PointerScenarios) {
  for (const auto& sc : kScenarios) {
    SCOPED_TRACE(sc.name);
    MenuStrip m = makeMenu();
    // The calls run in order, so {"End", false} followed by {"End", true} leaves End enabled.
    for (const auto& [label, on] : sc.enabled) m.enable(label, on);
    for (std::size_t i = 0; i < sc.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Step& s = sc.steps[i];
      switch (s.kind) {
        case Step::Press:
          EXPECT_EQ(m.press(s.x, s.y), s.taken);
          break;
        case Step::Release:
          EXPECT_EQ(m.release(s.x, s.y), s.taken);
          break;
        case Step::Move:
          m.move(s.x, s.y);
          break;
        case Step::Other:
          EXPECT_EQ(m.pressOther(s.x, s.y), s.taken);
          break;
        case Step::Cancel:
          EXPECT_EQ(m.cancel(), s.taken);
          break;
      }
    }
    // -1 means no list is open, and 0 is the list of the first label, "Quit".
    EXPECT_EQ(m.openIndex(), sc.open_at_end);
    // takeChosen consumes one pending choice a call. Two clicks on "Save" leave two choices, and a
    // third call finds none.
    for (const auto& label : sc.chosen) EXPECT_TRUE(m.takeChosen(label)) << label;
    for (const auto& label : kAllLabels) EXPECT_FALSE(m.takeChosen(label)) << label;
  }
}

// Label rects come from the measure function plus padding. The list rect exists only while a list
// is open.
TEST(MenuStrip, LayoutOfLabelsAndList) {
  MenuStrip m = makeMenu();
  struct Case {
    int top, x, width;
  } cases[] = {{0, 0, 56}, {1, 56, 56}, {2, 112, 46}};
  for (const auto& c : cases) {
    MenuRect r = m.labelRect(c.top);
    EXPECT_EQ(r.x, c.x) << c.top;
    EXPECT_EQ(r.width, c.width) << c.top;
    EXPECT_EQ(r.y, 0);
    // One pixel less than the strip, leaving its bottom row for the separator line that the
    // painting test finds at y kHeight - 1.
    EXPECT_EQ(r.height, MenuStrip::kHeight - 1);
  }
  // 56 + 56 + 46 = 158, the sum of the label widths.
  EXPECT_EQ(m.naturalWidth(), 158);
  EXPECT_EQ(m.listRect().width, 0) << "no list while closed";
  // Pressing a label that has a list opens it on the press, before any release.
  ASSERT_TRUE(m.press(kQuitX, kStripY));
  MenuRect list = m.listRect();
  EXPECT_EQ(list.x, 0);
  EXPECT_EQ(list.y, MenuStrip::kHeight);
  // The rows "Title" (50 pixels) and "End" (30 pixels) plus their margins stay under the minimum
  // width, so the minimum applies.
  EXPECT_EQ(list.width, MenuStrip::kListMinWidth);
  // Two rows, padding above and below, and 2 more pixels, one for the border on each side.
  // rowRect(1) below bears out the top border pixel.
  EXPECT_EQ(list.height, 2 * MenuStrip::kItemHeight + 2 * MenuStrip::kListPadding + 2);
  EXPECT_EQ(m.rowRect(1).y,
            MenuStrip::kHeight + 1 + MenuStrip::kListPadding + MenuStrip::kItemHeight);
  // A long row widens the list past its minimum.
  MenuStrip wide([](const std::string& s) { return static_cast<int>(s.size()) * 10; });
  wide.add("", "A");
  wide.add("A", std::string(20, 'x'));
  wide.press(5, kStripY);
  // A row of 20 bytes measures 200 and widens the list past its minimum, between its left and
  // right margins.
  EXPECT_EQ(wide.listRect().width, MenuStrip::kItemLeft + 200 + MenuStrip::kItemRight);
}

TEST(MenuStrip, ContentsChanges) {
  MenuStrip m = makeMenu();
  // Adding an existing label leaves the count unchanged.
  m.add("", "Save");           // already there: not doubled
  m.add("Nowhere", "Orphan");  // unknown parent: not added
  // Lists are one level deep: a row cannot become a parent, so "Deeper" is dropped.
  m.add("Title", "Deeper");    // a sub-item cannot hold items
  // Quit, Save and Opt are still the only labels. The three bad adds changed nothing.
  ASSERT_EQ(m.items().size(), 3u);
  EXPECT_EQ(m.items()[0].children.size(), 2u);
  EXPECT_TRUE(m.items()[0].children[0].children.empty());
  // A label added later is appended after the existing labels.
  m.add("", "Std");  // as the game adds its standard-size item later
  EXPECT_EQ(m.items().back().label, "Std");

  // Removing a label with a list removes its rows too; they may come back.
  m.remove("Quit");
  // Removing "Quit" drops its two rows with it, leaving Save, Opt and Std.
  ASSERT_EQ(m.items().size(), 3u);
  EXPECT_EQ(m.items()[0].label, "Save");
  m.add("", "End");
  // The re-added "End" is a new top-level label with no rows. The rows of the removed "Quit" are
  // not restored.
  EXPECT_EQ(m.items().back().label, "End");
  EXPECT_TRUE(m.items().back().children.empty());

  // Removing a row; the labels shift left when a label goes.
  m.remove("Sound");
  // Removing a row leaves its label in place, now with an empty list. items()[1] is "Opt" at this
  // point.
  EXPECT_TRUE(m.items()[1].children.empty());
  m.remove("Save");
  EXPECT_EQ(m.labelRect(0).x, 0);
  // Removing "Save" moves "Opt" to index 0, and the labels after it move left by Save's width.
  EXPECT_EQ(m.items()[0].label, "Opt");
}

// Disabling the open label closes its list, and so does removing any label, even one other than
// the open one.
TEST(MenuStrip, ChangesCloseTheOpenList) {
  MenuStrip m = makeMenu();
  ASSERT_TRUE(m.press(kQuitX, kStripY));
  ASSERT_EQ(m.openIndex(), 0);
  m.enable("Quit", false);
  EXPECT_EQ(m.openIndex(), -1);
  m.enable("Quit", true);
  // The list was closed by the disable, so this press on "Quit" opens it again.
  ASSERT_TRUE(m.press(kQuitX, kStripY));
  m.remove("Save");
  EXPECT_EQ(m.openIndex(), -1);
  // A pending choice survives changes to other items.
  m.press(kQuitX, kStripY);
  m.release(kRowX, kRow0Y);
  m.add("", "More");
  EXPECT_TRUE(m.takeChosen("Title"));
}

// takeDirty reports whether the strip needs painting again, and clears that state.
TEST(MenuStrip, DirtyAfterVisibleChangesOnly) {
  MenuStrip m = makeMenu();
  // A new menu starts dirty, so it is painted at least once.
  EXPECT_TRUE(m.takeDirty());
  EXPECT_FALSE(m.takeDirty());
  // x 200 is past every label and y 200 is in the picture, so no highlight changes and nothing is
  // marked.
  m.move(kPictureY, kPictureY);  // nothing under the pointer before or after
  EXPECT_FALSE(m.takeDirty());
  m.move(kSaveX, kStripY);  // a label lights up
  EXPECT_TRUE(m.takeDirty());
  m.enable("Save", true);  // already enabled
  // Enabling a label that is already enabled changes nothing visible, so it does not mark the
  // strip dirty.
  EXPECT_FALSE(m.takeDirty());
  m.enable("Save", false);
  EXPECT_TRUE(m.takeDirty());
}

// ---- Picture placement ----

TEST(ViewGeometry, WindowSizeForScale) {
  // The window is the picture scaled and rounded to the nearest pixel, plus the unscaled strip
  // height. For example, 1280 * 700 / 784 = 1142.86 gives 1143, and 720 * 700 / 784 = 642.86 gives
  // 643, plus 20 for 663.
  struct Case {
    int pw, ph, strip;
    double scale;
    int w, h;
  } cases[] = {
      {640, 480, 20, 1.0, 640, 500},
      {640, 480, 20, 2.0, 1280, 980},
      {1280, 720, 20, 700.0 / 784.0, 1143, 663},  // a 700-pixel work area
      {800, 600, 0, 0.5, 400, 300},
  };
  for (const auto& c : cases) {
    int w = 0, h = 0;
    windowSizeForScale({c.pw, c.ph, c.strip}, c.scale, w, h);
    EXPECT_EQ(w, c.w) << c.scale;
    EXPECT_EQ(h, c.h) << c.scale;
  }
}

// The scale is the smaller of the width ratio and the ratio of the height below the strip, and the
// spare room is split evenly. At 1280 x 1000 the scale is min(2, 980 / 480) = 2 and y = 20 + (980
// - 960) / 2 = 30. At 1000 x 500 the scale is 1 and x = (1000 - 640) / 2 = 180.
TEST(ViewGeometry, ScaleAndPlacementForAWindow) {
  struct Case {
    int ww, wh;
    double scale;
    int x, y, w, h;
  } cases[] = {
      {640, 500, 1.0, 0, 20, 640, 480},
      {1280, 980, 2.0, 0, 20, 1280, 960},
      {1280, 1000, 2.0, 0, 30, 1280, 960},  // taller: bars above and below
      {1000, 500, 1.0, 180, 20, 640, 480},  // wider: bars left and right
      {320, 260, 0.5, 0, 20, 320, 240},
      {10, 10, kMinimumScale, 0, 20, 32, 24},  // never below the minimum
  };
  // Picture width, picture height and strip height, in that order.
  const PictureArea area{640, 480, 20};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ww) + "x" + std::to_string(c.wh));
    double s = scaleForWindow(area, c.ww, c.wh);
    EXPECT_DOUBLE_EQ(s, c.scale);
    Placement p = placePicture(area, c.ww, c.wh, s);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(p.width, c.w);
    EXPECT_EQ(p.height, c.h);
  }
}

// Window points map to picture points by subtracting the placement offset and dividing by the
// scale, rounding down. At scale 2, y 29 gives (29 - 30) / 2 = -0.5, which becomes -1, not 0, so
// points just above the picture never count as row 0.
TEST(ViewGeometry, WindowToClient) {
  // Fields are x, y, width, height and scale.
  Placement doubled{0, 30, 1280, 960, 2.0};
  Placement plain{0, 20, 640, 480, 1.0};
  Placement bars{180, 20, 640, 480, 1.0};
  struct Case {
    const Placement* p;
    int wx, wy, cx, cy;
  } cases[] = {
      {&plain, 0, 20, 0, 0},    {&plain, 639, 499, 639, 479},
      {&plain, 10, 19, 10, -1},  // the strip's bottom line is above the picture
      {&plain, 10, 0, 10, -20},  // over the strip
      {&doubled, 0, 30, 0, 0},  {&doubled, 1, 31, 0, 0},
      {&doubled, 2, 33, 1, 1},  {&doubled, 0, 29, 0, -1},
      {&bars, 180, 20, 0, 0},   {&bars, 179, 20, -1, 0},
  };
  for (const auto& c : cases) {
    int x = 0, y = 0;
    windowToClient(*c.p, c.wx, c.wy, x, y);
    EXPECT_EQ(x, c.cx) << c.wx << "," << c.wy;
    EXPECT_EQ(y, c.cy) << c.wx << "," << c.wy;
  }
}

// ---- Keys ----

TEST(Scancodes, KeysTheEngineUses) {
  // The codes the game reacts to, with the names the headless input script
  // uses for them: both backends must give the same codes.
  struct Case {
    SDL_Scancode sdl;
    int code;
    const char* name;
  } cases[] = {
      {SDL_SCANCODE_ESCAPE, 1, "ESCAPE"},
      {SDL_SCANCODE_BACKSPACE, 14, "BACK"},
      {SDL_SCANCODE_W, 17, "W"},
      {SDL_SCANCODE_R, 19, "R"},
      {SDL_SCANCODE_RETURN, 28, "RETURN"},
      {SDL_SCANCODE_LCTRL, 29, "LCONTROL"},
      {SDL_SCANCODE_A, 30, "A"},
      {SDL_SCANCODE_S, 31, "S"},
      {SDL_SCANCODE_L, 38, "L"},
      {SDL_SCANCODE_LSHIFT, 42, "LSHIFT"},
      {SDL_SCANCODE_SPACE, 57, "SPACE"},
      {SDL_SCANCODE_RCTRL, 157, "RCONTROL"},
      {SDL_SCANCODE_UP, 200, "UP"},
      {SDL_SCANCODE_DOWN, 208, "DOWN"},
      {SDL_SCANCODE_F1, 59, "F1"},
      {SDL_SCANCODE_F11, 87, "F11"},
      {SDL_SCANCODE_F12, 88, "F12"},
      {SDL_SCANCODE_RALT, 184, "RALT"},
      {SDL_SCANCODE_LALT, 56, "LALT"},
      {SDL_SCANCODE_HOME, 199, "HOME"},
      {SDL_SCANCODE_PAGEUP, 201, "PRIOR"},
      {SDL_SCANCODE_LEFT, 203, "LEFT"},
      {SDL_SCANCODE_RIGHT, 205, "RIGHT"},
      {SDL_SCANCODE_END, 207, "END"},
      {SDL_SCANCODE_PAGEDOWN, 209, "NEXT"},
      {SDL_SCANCODE_INSERT, 210, "INSERT"},
      {SDL_SCANCODE_DELETE, 211, "DELETE"},
      {SDL_SCANCODE_RSHIFT, 54, "RSHIFT"},
      {SDL_SCANCODE_GRAVE, 41, "GRAVE"},
      {SDL_SCANCODE_SLASH, 53, "SLASH"},
      {SDL_SCANCODE_KP_MULTIPLY, 55, "MULTIPLY"},
  };
  // Both the SDL mapping and the name lookup used by the headless input script must give the same
  // code for every key.
  for (const auto& c : cases) {
    EXPECT_EQ(directInputCode(c.sdl), c.code) << c.name;
    EXPECT_EQ(keyCodeByName(c.name), c.code) << c.name;
  }
}

TEST(Scancodes, OtherKeys) {
  // Scancodes are held as plain ints: the table lists SDL_NUM_SCANCODES,
  // which the enum's value range need not include.
  struct Case {
    // Held as an int so that SDL_NUM_SCANCODES, which lies past the real scancodes, can be listed
    // and cast back.
    int sdl;
    int code;
  } cases[] = {
      {SDL_SCANCODE_1, 2},
      {SDL_SCANCODE_0, 11},
      {SDL_SCANCODE_KP_ENTER, 0x9C},
      {SDL_SCANCODE_KP_DIVIDE, 0xB5},
      {SDL_SCANCODE_KP_7, 0x47},
      {SDL_SCANCODE_KP_0, 0x52},
      {SDL_SCANCODE_KP_PERIOD, 0x53},
      {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
      {SDL_SCANCODE_PRINTSCREEN, 0xB7},
      {SDL_SCANCODE_PAUSE, 0xC5},
      {SDL_SCANCODE_LGUI, 0xDB},
      {SDL_SCANCODE_APPLICATION, 0xDD},
      {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
      {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
      {SDL_SCANCODE_INTERNATIONAL4, 0x79},
      {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
      {SDL_SCANCODE_INTERNATIONAL2, 0x70},
      {SDL_SCANCODE_F13, 0x64},
      {SDL_SCANCODE_VOLUMEUP, 0xB0},
      {SDL_SCANCODE_AUDIONEXT, 0x99},
      // Keys without a DirectInput code.
      {SDL_SCANCODE_UNKNOWN, -1},
      {SDL_SCANCODE_KP_00, -1},
      {SDL_SCANCODE_BRIGHTNESSUP, -1},
      {SDL_SCANCODE_LANG1, -1},
      {SDL_NUM_SCANCODES, -1},
  };
  for (const auto& c : cases) {
    // Keys that have no mapping give -1 rather than some other code.
    EXPECT_EQ(directInputCode(static_cast<SDL_Scancode>(c.sdl)), c.code) << c.sdl;
  }
}

TEST(Scancodes, TableAgreesWithLookup) {
  // Each listed key is found again with its own code (a key listed twice with
  // two codes would lose one), and every code fits the 256 key states.
  for (const auto& m : scancodeMappings()) {
    // Looking a listed key up again must return its own code. If a scancode were listed twice, the
    // lookup could return only one of its codes and this check would fail for the other.
    EXPECT_EQ(directInputCode(m.sdl), m.direct_input) << m.sdl;
    EXPECT_GT(m.direct_input, 0) << m.sdl;
    // Codes lie in 1 .. kKeyCount - 1, so each one can index the key state array directly.
    EXPECT_LT(m.direct_input, kKeyCount) << m.sdl;
  }
}

// ---- Text and painting ----

TEST(MenuFont, Utf8Decoding) {
  // nextCodePoint decodes one UTF-8 character at byte index i and moves i past it.
  struct Case {
    std::string text;
    char32_t first;
    std::size_t advance;
  } cases[] = {
      {"A", U'A', 1},
      {"\xE7\xB5\x82", 0x7D42, 3},  // 終
      {"\xC3\xA9x", 0xE9, 2},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xE7\xB5", 0xFFFD, 1},  // cut short
      {"\xE7"
       "A"
       "\x82",
       0xFFFD, 1},          // a continuation byte missing
      {"\x82", 0xFFFD, 1},  // a stray continuation byte
      {"\xFF", 0xFFFD, 1},
  };
  for (const auto& c : cases) {
    std::size_t i = 0;
    EXPECT_EQ(nextCodePoint(c.text, i), c.first) << c.text;
    EXPECT_EQ(i, c.advance) << c.text;
  }
}

// Darkest channel value inside a rectangle of a painted picture.
int darkest(const FrameBuffer& fb, MenuRect r) {
  // Takes the lowest of the three colour bytes over the rectangle. Black text reads below 0x40,
  // and the grey of a disabled item reads between 0x8D and 0xC0.
  int low = 255;
  for (int y = r.y; y < r.y + r.height; ++y) {
    for (int x = r.x; x < r.x + r.width; ++x) {
      const auto* p = &fb.pixels[(static_cast<std::size_t>(y) * fb.width + x) * 4];
      low = std::min({low, static_cast<int>(p[0]), static_cast<int>(p[1]), static_cast<int>(p[2])});
    }
  }
  return low;
}

std::uint32_t rgbAt(const FrameBuffer& fb, int x, int y) {
  const auto* p = &fb.pixels[(static_cast<std::size_t>(y) * fb.width + x) * 4];
  // Byte 2 becomes the top byte of 0xRRGGBB, so the picture bytes are read in blue, green, red
  // order.
  return (static_cast<std::uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
}

TEST(MenuPaint, LabelsBlackWhenEnabledGreyWhenDisabled) {
  MenuFont font;
  std::string error;
  // open returns false on success and puts its message in error.
  ASSERT_FALSE(font.open(12, error)) << error;
  MenuStrip m([&font](const std::string& s) { return font.measure(s); });
  m.add("", "Quit");
  m.add("Quit", "Title");
  m.add("Quit", "End");
  m.add("", "Save");
  m.enable("Save", false);
  m.enable("End", false);
  FrameBuffer strip;
  paintMenuStrip(m, font, 400, strip);
  ASSERT_EQ(strip.width, 400);
  ASSERT_EQ(strip.height, MenuStrip::kHeight);
  // x 399 lies past all the labels, so the pixel shows the plain background.
  EXPECT_EQ(rgbAt(strip, 399, 5), 0xF0F0F0u);                       // background
  EXPECT_EQ(rgbAt(strip, 399, MenuStrip::kHeight - 1), 0xDADADAu);  // bottom line
  EXPECT_LT(darkest(strip, m.labelRect(0)), 0x40);                  // black text
  int disabled = darkest(strip, m.labelRect(1));
  EXPECT_LT(disabled, 0xC0) << "the disabled label is drawn";
  EXPECT_GE(disabled, 0x8D) << "the disabled label is grey, not black";
  FrameBuffer list;
  EXPECT_FALSE(paintMenuList(m, font, list)) << "no list while closed";

  // Opens the "Quit" list, then points at row 0 so that the row is highlighted.
  ASSERT_TRUE(m.press(5, 5));
  m.move(10, m.rowRect(0).y + 5);
  paintMenuStrip(m, font, 400, strip);
  EXPECT_EQ(rgbAt(strip, 3, 3), 0xCCE8FFu) << "the open label is highlighted";
  ASSERT_TRUE(paintMenuList(m, font, list));
  MenuRect l = m.listRect();
  ASSERT_EQ(list.width, l.width);
  ASSERT_EQ(list.height, l.height);
  // The list is painted into its own picture, whose left column is the border.
  EXPECT_EQ(rgbAt(list, 0, 10), 0xCCCCCCu);  // border
  // Converts strip-window rects into coordinates of the list picture by subtracting the list's
  // origin.
  auto local = [&l](MenuRect r) { return MenuRect{r.x - l.x, r.y - l.y, r.width, r.height}; };
  MenuRect row0 = local(m.rowRect(0)), row1 = local(m.rowRect(1));
  EXPECT_EQ(rgbAt(list, row0.x + 2, row0.y + 2), 0x91C9F7u) << "the row under the pointer";
  // Row 1 ("End") is disabled and not under the pointer, so it keeps the plain row colour.
  EXPECT_EQ(rgbAt(list, row1.x + 2, row1.y + 2), 0xF2F2F2u);
  EXPECT_LT(darkest(list, row0), 0x40);
  EXPECT_GE(darkest(list, row1), 0x8D) << "the disabled row is grey";
  EXPECT_LT(darkest(list, row1), 0xC0);
}

TEST(MenuFont, JapaneseLabelsHaveWidth) {
  MenuFont font;
  std::string error;
  ASSERT_FALSE(font.open(12, error)) << error;
  // "終了" at 12 pixels: two full-width characters.
  int w = font.measure("\xE7\xB5\x82\xE4\xBA\x86");
  // Two full-width characters at 12 pixels measure between 20 and 26, not zero as they would if
  // the font lacked those glyphs.
  EXPECT_GE(w, 20);
  EXPECT_LE(w, 26);
  EXPECT_EQ(font.measure(""), 0);
}

TEST(MessageBox, LinesBreakAtLineBreaksAndAtTheWidth) {
  MenuFont font;
  std::string error;
  ASSERT_FALSE(font.open(12, error)) << error;
  // Twenty "あ" (3 bytes each), a line break, then "OK".
  std::string long_line;
  for (int i = 0; i < 20; ++i) long_line += "\xE3\x81\x82";
  const int max_width = 100;
  MessageBoxLayout l = layoutMessageBox(font, long_line + "\nOK", max_width);
  ASSERT_GE(l.lines.size(), 3u) << "the long line is wrapped";
  std::string joined;
  // Checks every line but the last, which is "OK" after the explicit line break.
  for (std::size_t i = 0; i + 1 < l.lines.size(); ++i) {
    EXPECT_LE(font.measure(l.lines[i]), max_width) << i;
    EXPECT_FALSE(l.lines[i].empty());
    EXPECT_EQ(l.lines[i].size() % 3, 0u) << "broken between characters, not inside one";
    joined += l.lines[i];
  }
  // The wrapped lines join back into the original text, so no bytes are lost or added at the
  // breaks.
  EXPECT_EQ(joined, long_line);
  EXPECT_EQ(l.lines.back(), "OK");
  // The button sits below the text, centred, inside the panel.
  EXPECT_EQ(l.ok_button.x * 2 + l.ok_button.width, l.width);
  EXPECT_LE(l.ok_button.y + l.ok_button.height, l.height);
  // The button sits lower than the top of the last text line could reach, since each line is at
  // least one ascent tall.
  EXPECT_GT(l.ok_button.y, static_cast<int>(l.lines.size()) * font.ascent());

  // A short text with no line break stays as a single line.
  MessageBoxLayout one = layoutMessageBox(font, "abc", max_width);
  EXPECT_EQ(one.lines, std::vector<std::string>{"abc"});
}

TEST(WindowIcon, LetterOnRoundedSquare) {
  auto px = drawWindowIcon();
  ASSERT_EQ(px.size(), static_cast<std::size_t>(kIconSize * kIconSize));
  auto at = [&px](int x, int y) { return px[static_cast<std::size_t>(y) * kIconSize + x]; };
  // The top byte is alpha, and the low byte is the one compared with bits 16 to 23 as blue against
  // red.
  EXPECT_EQ(at(0, 0) >> 24, 0u) << "rounded corner is transparent";
  EXPECT_EQ(at(16, 3) >> 24, 255u) << "the square is opaque";
  EXPECT_GT(at(16, 3) & 0xFF, (at(16, 3) >> 16) & 0xFF) << "the square is blue";
  EXPECT_EQ(at(16, 24) & 0xFFFFFFu, 0xFFFFFFu) << "the letter's point is white";
  EXPECT_EQ(at(10, 12) & 0xFFFFFFu, 0xFFFFFFu) << "the letter's left stroke is white";
  EXPECT_NE(at(16, 12) & 0xFFFFFFu, 0xFFFFFFu) << "inside the V is background";
}

}  // namespace
}  // namespace velm
