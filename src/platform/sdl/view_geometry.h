// Where the picture lies inside the window: below the menu strip, scaled by
// one factor for both directions, centred in the area the strip leaves.
#pragma once

namespace velm {

struct PictureArea {
  int picture_width = 0;  // the picture's own size
  int picture_height = 0;
  int strip_height = 0;  // menu strip above the picture; 0 when none is shown
};

struct Placement {
  int x = 0;  // picture rectangle in window pixels
  int y = 0;
  int width = 0;
  int height = 0;
  double scale = 1.0;
};

// Window size (strip included) that shows the picture at `scale`.
void windowSizeForScale(const PictureArea& area, double scale, int& width, int& height);

// The largest scale at which the whole picture fits a window of the given
// size below the strip. Never below `kMinimumScale`.
inline constexpr double kMinimumScale = 0.05;
double scaleForWindow(const PictureArea& area, int width, int height);

// The picture at `scale`, centred in the part of the window below the strip.
Placement placePicture(const PictureArea& area, int window_width, int window_height, double scale);

// Client coordinates (picture pixels, origin at the picture's top left) of a
// window position; positions above or left of the picture are negative.
void windowToClient(const Placement& placement, int window_x, int window_y, int& client_x,
                    int& client_y);

}  // namespace velm
