// The configuration screen's controls without an engine: slider arithmetic,
// hit-testing with slider arrows, the lit controls and the font chooser's
// layout.
#include "screens/config_controls.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/system_variables.h"

namespace velm {
namespace {

// Narrows each coordinate to std::int16_t and fills left, top, right, bottom in that order.
ControlRect rect(int x1, int y1, int x2, int y2) {
  return {static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
          static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2)};
}

TEST(ConfigControls, SliderValueAtBothEndsAndTheMiddleForTwoKnobWidths) {
  // Expected values follow start = x1 + KW / 2 and travel = 256 - KW: value = (x - start) * 255 /
  // travel, truncated, then held to 0..255. For KW 10, x 350 gives 245 * 255 / 246 = 253 and x 351
  // reaches 255. For KW 21, x 50 lies far left of the start and gives 0.
  const ControlRect track = rect(100, 50, 356, 70);  // 256 wide
  const struct {
    int knob_width;
    int x;
    int value;
  } cases[] = {
      // KW 10: travel 246, the knob's half 5.
      {10, 100, 0},
      {10, 104, 0},
      {10, 105, 0},
      {10, 228, 127},  // (228 - 105) * 255 / 246
      {10, 350, 253},
      {10, 351, 255},
      {10, 400, 255},
      // KW 21: travel 235, half 10.
      {21, 109, 0},
      {21, 110, 0},
      {21, 227, 126},  // (227 - 110) * 255 / 235
      {21, 345, 255},
      {21, 346, 255},
      {21, 50, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sliderValueAt(track, c.knob_width, c.x), c.value)
        << "KW " << c.knob_width << " x " << c.x;
  }
}

TEST(ConfigControls, KnobAsWideAsTheTrackGivesAValueInsteadOfDividingByZero) {
  // 255 wide with a 255-wide knob: x1 + 127 lies between the halves, with no
  // travel left to divide by.
  const ControlRect track = rect(100, 50, 355, 70);
  // With no travel the value jumps rather than dividing: x below x1 + 255 / 2 = 227 gives 0, and
  // 227 or more gives 255.
  EXPECT_EQ(sliderValueAt(track, 255, 226), 0);
  EXPECT_EQ(sliderValueAt(track, 255, 227), 255);
  EXPECT_EQ(sliderValueAt(track, 255, 228), 255);
  // A knob wider than the track.
  EXPECT_EQ(sliderValueAt(rect(10, 10, 20, 20), 40, 15), 0);
  // The same step falls at x1 + 40 / 2 = 30 for a 10-wide track and a 40-wide knob, so 15 lies
  // before it and 31 after it.
  EXPECT_EQ(sliderValueAt(rect(10, 10, 20, 20), 40, 31), 255);
}

TEST(ConfigControls, ArrowsStepSixteenWithinTheRange) {
  const struct {
    int current, side, value;
  } cases[] = {{100, 1, 84}, {100, 2, 116}, {10, 1, 0}, {0, 1, 0}, {250, 2, 255}, {255, 2, 255}};
  // Side 1 is the left arrow and takes 16 off, side 2 the right one and adds 16. The result is
  // held to 0..255, so 10 - 16 gives 0 and 250 + 16 gives 255.
  for (const auto& c : cases) {
    EXPECT_EQ(sliderArrowValue(c.current, c.side), c.value) << c.current << " " << c.side;
  }
}

TEST(ConfigControls, KnobPositionFollowsTheValue) {
  const ControlRect track = rect(100, 50, 356, 70);
  // knobX gives the knob's left edge, x1 + value * (width - KW) / 256, here with 240 of travel.
  // 128 lands at 220 and 255 at 339, so the 16-wide knob ends at 355, inside the track.
  EXPECT_EQ(knobX(track, 16, 0), 100);
  EXPECT_EQ(knobX(track, 16, 128), 100 + 128 * 240 / 256);
  EXPECT_EQ(knobX(track, 16, 255), 100 + 255 * 240 / 256);
}

TEST(ConfigControls, ControlKindsAndSliderSettings) {
  const struct {
    int n;
    ControlKind kind;
    int setting;
  } cases[] = {
      {1, ControlKind::kChoice, -1},
      {19, ControlKind::kChoice, -1},
      {20, ControlKind::kToggle, -1},
      {24, ControlKind::kSlider, kSettingMasterVolume},
      {28, ControlKind::kSlider, kSettingLoopVolume},
      {29, ControlKind::kButton, -1},
      {30, ControlKind::kSlider, kSettingWindowOpacity},
      {31, ControlKind::kButton, -1},
      {40, ControlKind::kToggle, -1},
      {64, ControlKind::kChoice, -1},
      {66, ControlKind::kButton, -1},
      {72, ControlKind::kSlider, kSettingAutoSpeed},
      {73, ControlKind::kToggle, -1},
      {81, ControlKind::kChoice, -1},
      {82, ControlKind::kSlider, kSettingTextSpeed},
      {0, ControlKind::kNone, -1},
      {83, ControlKind::kNone, -1},
  };
  // Numbers 0 and 83 lie outside the controls and give kNone. sliderSetting gives -1 for each
  // non-slider here and the written setting for each slider.
  for (const auto& c : cases) {
    EXPECT_EQ(controlKind(c.n), c.kind) << c.n;
    EXPECT_EQ(sliderSetting(c.n), c.setting) << c.n;
  }
}

// Volume slider 25 with arrows left and right of it, voice toggle 33
// without its character tag, choice 2 overlapping 25, and auto speed 72
// (present without a rectangle).
struct HitFixture {
  // The table the hit tests search; the constructor fills only the rectangles and the one tag
  // below.
  ConfigControls controls;
  SliderArrows arrows;
  HitFixture() {
    // Rectangles act as half-open in the cases: 25 covers x 100..299 and y 100..119, so (150, 120)
    // misses it.
    controls.rect[25] = rect(100, 100, 300, 120);
    // 2 covers x 280..319, over 25's right end and over its right arrow.
    controls.rect[2] = rect(280, 100, 320, 120);
    // 33 gets no character tag, and the case at (20, 210) inside its rectangle hits nothing, while
    // 34 at (70, 210) is found.
    controls.rect[33] = rect(10, 200, 50, 220);
    controls.rect[34] = rect(60, 200, 90, 220);
    controls.character_tag[1] = "B";
    // As the cases bear out, the left arrow starts 20 left of the slider's x1, at 80, and the
    // right one 202 right of it, at 302, each with width 16.
    arrows = {-20, 0, 202, 0, 16, 20};
  }
};

TEST(ConfigControls, HitTestFindsControlsAndArrows) {
  const HitFixture f;
  const struct {
    int x, y;
    ConfigHover hover;
  } cases[] = {
      {2, 100, {0, 0}},   {150, 110, {25, 0}}, {85, 105, {25, 1}}, {80, 105, {25, 1}},
      {79, 105, {0, 0}},  {305, 110, {2, 0}},  {302, 119, {2, 0}}, {318, 119, {2, 0}},
      {320, 110, {0, 0}}, {20, 210, {0, 0}},   {70, 210, {34, 0}}, {150, 120, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(configHitTest(f.controls, f.arrows, c.x, c.y), c.hover) << c.x << "," << c.y;
  }
  // The lower-numbered control wins where two overlap: 2 over the right
  // arrow of 25.
  HitFixture g;
  // With 2's rectangle zeroed, nothing but 25's right arrow covers (305, 110), reported as side 2.
  g.controls.rect[2] = rect(0, 0, 0, 0);
  EXPECT_EQ(configHitTest(g.controls, g.arrows, 305, 110), (ConfigHover{25, 2}));
}

TEST(ConfigControls, AutoSpeedSliderWithoutRectangleHasNoArrows) {
  const HitFixture f;
  EXPECT_TRUE(sliderHasArrows(f.controls, f.arrows, 25));
  // 72 is a slider without a rectangle here, so it gets no arrows although the arrow offsets are
  // set.
  EXPECT_FALSE(sliderHasArrows(f.controls, f.arrows, 72));
  EXPECT_FALSE(sliderHasArrows(f.controls, f.arrows, 24));  // no rectangle
  EXPECT_FALSE(sliderHasArrows(f.controls, f.arrows, 2));   // not a slider
  SliderArrows none = f.arrows;
  none.width = 0;
  EXPECT_FALSE(sliderHasArrows(f.controls, none, 25));
  // No phantom arrow of 72 where its offsets would put it from (0, 0).
  EXPECT_EQ(configHitTest(f.controls, f.arrows, 5, 5), ConfigHover{});
  // Arrows placed from 72's zero rectangle would put the right one at 0 + 202, over (210, 5); it
  // must not be hit.
  EXPECT_EQ(configHitTest(f.controls, f.arrows, 210, 5), ConfigHover{});
}

TEST(ConfigControls, LitControlsFollowTheSettings) {
  // An all-zero settings array stands for a first run; the list comes back in increasing control
  // number.
  std::array<std::int32_t, 100> g{};
  const std::vector<int> fresh = litControls(g);
  const std::vector<int> first_run = {1,  4,  6,  8,  10, 12, 15, 20, 21, 22, 23, 33,
                                      34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45,
                                      46, 47, 48, 49, 53, 57, 61, 73, 74, 76, 78, 80};
  EXPECT_EQ(fresh, first_run);

  // Each of these moves or removes the light of one choice group or toggle.
  g[kSettingScreenMode] = 3;  // the desktop stretch has no choice to light
  g[kSettingRightClick] = 4;
  g[kSettingMusicOff] = 1;
  g[kSettingSwitch68] = 1;
  g[kSettingVoiceMuted + 2] = 1;
  g[kSettingGameOptions + 3] = 3;
  g[kSettingSecondVoiceFolderOff] = 1;
  g[kSettingWheelOpensList] = 1;
  const std::vector<int> lit = litControls(g);
  auto has = [&lit](int n) { return std::find(lit.begin(), lit.end(), n) != lit.end(); };
  // Game option 3 at 3 moves its light from 61 to 64, the wheel setting from 78 to 79 and right
  // click 4 from 15 to 19. Screen mode 3 lights none of 1..3, and music off and a muted third
  // voice darken 20 and 35.
  const struct {
    int n;
    bool lit;
  } cases[] = {{1, false},  {2, false},  {3, false},  {19, true},  {15, false},
               {20, false}, {21, true},  {32, true},  {35, false}, {34, true},
               {64, true},  {61, false}, {73, false}, {79, true},  {78, false}};
  for (const auto& c : cases) EXPECT_EQ(has(c.n), c.lit) << c.n;
}

TEST(ConfigControls, ChooserLayoutInColumnsOfSixteen) {
  const struct {
    int names, columns, rows, left, top;
  } cases[] = {
      {0, 1, 0, 212, 224}, {5, 1, 5, 212, 174},  {16, 1, 16, 212, 64}, {17, 2, 16, 112, 64},
      {32, 3, 16, 12, 64}, {48, 4, 16, -88, 64}, {60, 4, 16, -88, 64},  // at most 48 are shown
  };
  for (const auto& c : cases) {
    // In every case left = (640 - width) / 2 - 8 and top = (480 - height) / 2. For 17 names, two
    // columns are 400 by 20 * 16 + 32 = 352, giving 112 and 64. Four columns are wider than the
    // screen, so left goes to -88.
    const ChooserGeometry g = chooserGeometry(c.names, 640, 480);
    EXPECT_EQ(g.columns, c.columns) << c.names;
    EXPECT_EQ(g.rows, c.rows) << c.names;
    EXPECT_EQ(g.width, 200 * c.columns) << c.names;
    EXPECT_EQ(g.height, 20 * c.rows + 32) << c.names;
    EXPECT_EQ(g.left, c.left) << c.names;
    EXPECT_EQ(g.top, c.top) << c.names;
  }
}

TEST(ConfigControls, ChooserHitTestsTheBandAndTheEntries) {
  // A 32-pixel band at y 64..95 holds the buttons within the first column's 200 pixels. Entries
  // follow from y 96, 20 pixels each, in columns 200 wide.
  const ChooserGeometry g = chooserGeometry(20, 640, 480);  // 2 columns at (112, 64)
  const struct {
    int x, y, item;
  } cases[] = {
      {111, 70, kChooserNothing},
      {112, 63, kChooserNothing},
      {112, 64, kChooserBold},
      {165, 95, kChooserBold},
      {166, 70, kChooserNormal},
      {196, 70, kChooserLarger},
      {226, 70, kChooserSmaller},
      {266, 70, kChooserApply},
      {311, 70, kChooserApply},
      {312, 70, kChooserNothing},
      {112, 96, 1},
      {311, 115, 1},
      {200, 116, 2},
      {200, 415, 16},
      {312, 96, 17},
      {400, 156, 20},
      {400, 176, kChooserNothing},  // past the last name
      {511, 96, 17},
      {512, 96, kChooserNothing},
      {200, 416, kChooserNothing},
  };
  // Items count from 1 down each column of 16. (400, 156) is row (156 - 96) / 20 = 3 of column 2,
  // so item 16 + 3 + 1 = 20. (400, 176) would be 21, past the 20 names.
  for (const auto& c : cases) {
    EXPECT_EQ(chooserHit(g, 20, c.x, c.y), c.item) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace velm
