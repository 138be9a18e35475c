// The configuration screen's controls without the engine: what each of the
// 82 numbered controls is, which setting it changes, hit-testing of the
// controls and of the slider arrows, the slider arithmetic with the knob
// width, the controls lit by the settings, and the font chooser's layout.
//
// Operations: controlKind, sliderSetting, sliderHasArrows, arrowBox,
// configHitTest, sliderValueAt, sliderArrowValue, knobX, litControls,
// chooserGeometry, chooserHit.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "config/engine_config.h"

namespace velm {

enum class ControlKind {
  kNone,
  kChoice,  // one of a group is lit
  kToggle,  // flips a setting
  kSlider,  // a value 0..255
  kButton,  // does something once
};

ControlKind controlKind(int n);

// The G element a slider control sets (G90..G94, G67, G69, G58); -1 for a
// control that is not a slider.
int sliderSetting(int n);

// Whether slider n has arrows: the arrow width is set, and the slider is one
// of the volumes 24..28 or one of 30, 72, 82 with a rectangle of its own
// (72 counts as present without one, but then has no place for its arrows).
bool sliderHasArrows(const ConfigControls& controls, const SliderArrows& arrows, int n);

// The box of a slider's left (side 1) or right (side 2) arrow.
ControlRect arrowBox(const ControlRect& slider, const SliderArrows& arrows, int side);

// What lies under the pointer: the control (0 none) and, for a slider with
// arrows, the arrow (0 the slider itself, 1 left, 2 right). Controls are
// tried from 1 to 82; the first whose rectangle or arrow holds the point wins.
struct ConfigHover {
  int control = 0;
  int arrow = 0;
  bool operator==(const ConfigHover&) const = default;
};
ConfigHover configHitTest(const ConfigControls& controls, const SliderArrows& arrows, int x, int y);

// The slider value at pointer x on a slider of rectangle r with a knob
// `knob_width` wide: 0 left of the knob's half width, 255 right of it, and
// proportional between.
int sliderValueAt(const ControlRect& r, int knob_width, int x);
// The value after an arrow: 16 less (side 1) or more (side 2), kept in 0..255.
int sliderArrowValue(int current, int side);
// Where the knob of value v is drawn: x1 + v * (x2 - x1 - KW) / 256.
int knobX(const ControlRect& r, int knob_width, int value);

// The controls drawn lit for the settings `g` (the whole G bank), in
// drawing order.
std::vector<int> litControls(const std::array<std::int32_t, 100>& g);

// The font chooser's panel for `names` entries on a screen of the given
// size: columns of 16 rows, 200 pixels a column, 20 a row, a 32-pixel band
// on top.
inline constexpr int kChooserFontLimit = 48;
struct ChooserGeometry {
  int columns = 1;
  int rows = 0;
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
};
ChooserGeometry chooserGeometry(int names, int screen_width, int screen_height);

// What the chooser has at a picture point: a font entry 1..names, one of the
// buttons of the top band, or nothing.
enum ChooserItem : int {
  kChooserNothing = 0,
  kChooserBold = -1,
  kChooserNormal = -2,
  kChooserLarger = -3,
  kChooserSmaller = -4,
  kChooserApply = -5,
};
int chooserHit(const ChooserGeometry& g, int names, int x, int y);

}  // namespace velm
