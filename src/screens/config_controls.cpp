/*
 * The configuration screen's rules without the engine: the kind of each numbered control and the
 * setting it changes, hit-testing of controls and slider arrows, slider arithmetic, the controls
 * lit by the setting values, and the font chooser's layout and hit-testing. configHitTest,
 * sliderValueAt and knobX all work from a ControlRect in the config's rect array. chooserGeometry
 * lays out the panel, and chooserHit reads a point back against that same layout, so the two must
 * change together.
 */
#include "screens/config_controls.h"

#include <algorithm>

#include "core/system_variables.h"

namespace velm {

namespace {

// Half-open box: x1 and y1 are inside, x2 and y2 are not, so two boxes that share an edge never
// both hold a point.
bool inside(const ControlRect& r, int x, int y) {
  return r.x1 <= x && x < r.x2 && r.y1 <= y && y < r.y2;
}

// Indexes the rectangle array by the control number itself, with no offset.
const ControlRect& rectOf(const ConfigControls& controls, int n) {
  return controls.rect[static_cast<std::size_t>(n)];
}

}  // namespace

ControlKind controlKind(int n) {
  // The toggle test comes before the slider test and the button test. After that, every other
  // number in 1..82 counts as a choice.
  if (n < 1 || n > kConfigControlCount) return ControlKind::kNone;
  if ((n >= 20 && n <= 23) || n == 32 || (n >= 33 && n <= 48) || n == 73) {
    return ControlKind::kToggle;
  }
  if (sliderSetting(n) >= 0) return ControlKind::kSlider;
  if (n == 29 || n == 31 || (n >= 65 && n <= 71)) return ControlKind::kButton;
  return ControlKind::kChoice;
}

int sliderSetting(int n) {
  // The five volume sliders map in order onto consecutive settings, so control 26 sets
  // kSettingMasterVolume + 2.
  if (n >= 24 && n <= 28) return kSettingMasterVolume + (n - 24);
  if (n == 30) return kSettingWindowOpacity;
  if (n == 72) return kSettingAutoSpeed;
  if (n == 82) return kSettingTextSpeed;
  return -1;
}

bool sliderHasArrows(const ConfigControls& controls, const SliderArrows& arrows, int n) {
  // Without an arrow width, no slider has arrows. A disabled control or a missing coordinate also
  // means no arrows.
  if (arrows.width == 0 || sliderSetting(n) < 0) return false;
  if (!configControlEnabled(controls, n)) return false;
  const ControlRect& r = rectOf(controls, n);
  return r.x1 > 0 && r.y1 > 0 && r.x2 > 0 && r.y2 > 0;
}

ControlRect arrowBox(const ControlRect& slider, const SliderArrows& arrows, int side) {
  // The arrow offsets are relative to the slider's top-left corner. Each side has its own offset,
  // and both sides share one width and height.
  const int dx = side == 1 ? arrows.left_x : arrows.right_x;
  const int dy = side == 1 ? arrows.left_y : arrows.right_y;
  ControlRect box;
  box.x1 = static_cast<std::int16_t>(slider.x1 + dx);
  box.y1 = static_cast<std::int16_t>(slider.y1 + dy);
  box.x2 = static_cast<std::int16_t>(box.x1 + arrows.width);
  box.y2 = static_cast<std::int16_t>(box.y1 + arrows.height);
  return box;
}

ConfigHover configHitTest(const ConfigControls& controls, const SliderArrows& arrows, int x,
                          int y) {
  // Controls are tried in number order, and a slider's own arrows are tried before the next
  // control. Where boxes overlap, the lower number wins.
  for (int n = 1; n <= kConfigControlCount; ++n) {
    if (!configControlEnabled(controls, n)) continue;
    const ControlRect& r = rectOf(controls, n);
    if (inside(r, x, y)) return {n, 0};
    if (!sliderHasArrows(controls, arrows, n)) continue;
    if (inside(arrowBox(r, arrows, 1), x, y)) return {n, 1};
    if (inside(arrowBox(r, arrows, 2), x, y)) return {n, 2};
  }
  return {};
}

int sliderValueAt(const ControlRect& r, int knob_width, int x) {
  const int half = knob_width / 2;
  // Example: track 100..356 with a 16-pixel knob gives half 8 and travel 240. Pointer x 228 gives
  // (228-100-8)*255/240 = 127. Any x below 108 gives 0, and any x from 348 up gives 255.
  if (x < r.x1 + half) return 0;
  if (x >= r.x2 - half) return 255;
  // A knob as wide as the track leaves no travel: its one middle position
  // counts as the top.
  const int travel = r.x2 - r.x1 - knob_width;
  if (travel <= 0) return 255;
  return std::clamp((x - r.x1 - half) * 255 / travel, 0, 255);
}

int sliderArrowValue(int current, int side) {
  // Each arrow press moves the value by 16, so 10 on the left arrow gives 0 and 250 on the right
  // arrow gives 255.
  if (side == 1) return std::max(current - 16, 0);
  return std::min(current + 16, 255);
}

int knobX(const ControlRect& r, int knob_width, int value) {
  // With the track above, value 255 puts the knob at 100 + 255*240/256 = 339.
  return r.x1 + value * (r.x2 - r.x1 - knob_width) / 256;
}

std::vector<int> litControls(const std::array<std::int32_t, 100>& g) {
  std::vector<int> lit;
  auto choice = [&lit](int first, int value, int count) {
    // A value outside its group's range lights none of that group's controls. Example: skip mode 2
    // lights control 14.
    if (value >= 0 && value < count) lit.push_back(first + value);
  };
  choice(1, g[kSettingScreenMode], 3);
  choice(4, g[kSettingTextSpeedSwitch], 2);
  choice(6, g[kSettingTransitionsOff], 2);
  choice(8, g[kSettingVoicesContinue], 2);
  choice(10, g[kSettingLowMemory], 2);
  choice(12, g[kSettingSkipMode], 3);
  choice(15, g[kSettingRightClick], 5);
  for (int k = 0; k < 4; ++k) {
    // For these switches, lit means the setting is 0.
    if (g[static_cast<std::size_t>(kSettingMusicOff + k)] == 0) lit.push_back(20 + k);
  }
  if (g[kSettingSwitch68] == 1) lit.push_back(32);
  for (int k = 0; k < 16; ++k) {
    if (g[static_cast<std::size_t>(kSettingVoiceMuted + k)] == 0) lit.push_back(33 + k);
  }
  for (int k = 0; k < 4; ++k) {
    // Four game-option groups of four controls each, starting at 49, 53, 57 and 61.
    choice(49 + 4 * k, g[static_cast<std::size_t>(kSettingGameOptions + k)], 4);
  }
  if (g[kSettingSecondVoiceFolderOff] == 0) lit.push_back(73);
  choice(74, g[kSettingNoReadTint], 2);
  choice(76, g[kSettingSwitch55], 2);
  choice(78, g[kSettingWheelOpensList], 2);
  choice(80, g[kSettingSwitch57], 2);
  return lit;
}

ChooserGeometry chooserGeometry(int names, int screen_width, int screen_height) {
  ChooserGeometry g;
  names = std::clamp(names, 0, kChooserFontLimit);
  // Example: 20 names give 2 columns of 16 rows, a 400 by 352 panel, and on an 800 by 600 screen
  // left 192 and top 124.
  g.columns = names <= 16 ? 1 : names / 16 + 1;
  g.rows = names <= 16 ? names : 16;
  g.width = g.columns * 200;
  g.height = g.rows * 20 + 32;
  g.left = (screen_width - 200 * g.columns - 16) / 2;
  g.top = (screen_height - 20 * g.rows - 32) / 2;
  return g;
}

int chooserHit(const ChooserGeometry& g, int names, int x, int y) {
  if (x < g.left || x >= g.left + g.width || y < g.top || y >= g.top + g.height) {
    return kChooserNothing;
  }
  const int dx = x - g.left;
  // The top 32-pixel band holds the buttons. Their x boundaries (54, 84, 114, 154, 200) match the
  // label positions the screen paints.
  if (y < g.top + 32) {
    if (dx < 54) return kChooserBold;
    if (dx < 84) return kChooserNormal;
    if (dx < 114) return kChooserLarger;
    if (dx < 154) return kChooserSmaller;
    if (dx < 200) return kChooserApply;
    return kChooserNothing;
  }
  // Row plus 16 per column, counted from 1. Example: 45 pixels below the band and dx 250 give row
  // 2, column 1, entry 19. Cells beyond the last name give nothing.
  const int entry = (y - g.top - 32) / 20 + (dx / 200) * 16 + 1;
  return entry <= std::min(names, kChooserFontLimit) ? entry : kChooserNothing;
}

}  // namespace velm
