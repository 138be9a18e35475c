// Display modes: windowed (0), full screen at the picture size (1) or at a
// larger mode (2), and the picture stretched over the desktop (3).
//
// Operations: setScreenMode, chooseFullScreenMode, desktopFit, scaleForDpi.
#pragma once

#include <optional>
#include <vector>

#include "platform/platform.h"

namespace velm {

struct Engine;

// The display modes by their numbers (the setting G60 holds one).
enum ScreenMode : int {
  kScreenWindowed = 0,
  kScreenFullFit = 1,     // full screen in a display mode that fits the picture
  kScreenFull1280 = 2,    // full screen at 1280 x 1024, picture centred
  kScreenDesktopFit = 3,  // borderless window over the desktop, proportions kept
};

// Switches to mode 0..3. Returns 0 when done (or already in force), 1 when
// no display mode fits or the platform refused; G60 then holds the mode
// actually in force. Every switch rebuilds the window menu and remakes the
// drawables.
int setScreenMode(Engine& e, int mode);

// The display mode chosen for a picture of width x height from the modes a
// display offers; none when nothing fits.
std::optional<DisplayMode> chooseFullScreenMode(const std::vector<DisplayMode>& modes, int width,
                                                int height);

// The back buffer that shows a width x height picture with the desktop's
// proportions, and where the picture sits in it.
struct DesktopFit {
  int display_width = 0;
  int display_height = 0;
  int offset_x = 0;
  int offset_y = 0;
  double scale = 1.0;  // desktop pixels per picture pixel
};
DesktopFit desktopFit(int desktop_width, int desktop_height, int width, int height);

// A font size n for the display's horizontal dots per inch: n * 96 / dpi
// (integer), so a size means the same pixels on every display. A display
// that reports no figure counts as 96.
int scaleForDpi(int n, int dots_per_inch);
int scaleForDpi(Engine& e, int n);

}  // namespace velm
