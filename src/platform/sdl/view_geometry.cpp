/*
 * Converts between picture size, scale and window size, with the strip height always added above
 * the picture: windowSizeForScale and scaleForWindow go each way, placePicture centres the scaled
 * picture below the strip, and windowToClient undoes that placement for pointer positions.
 */
#include "platform/sdl/view_geometry.h"

#include <algorithm>
#include <cmath>

namespace velm {

namespace {
// Rounded, and never below 1: 320 at scale 1.5 gives 480, and 3 at 0.05 gives 1 rather than 0.
int scaled(int n, double scale) {
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(n) * scale)));
}
}  // namespace

void windowSizeForScale(const PictureArea& area, double scale, int& width, int& height) {
  width = scaled(area.picture_width, scale);
  height = scaled(area.picture_height, scale) + area.strip_height;
}

double scaleForWindow(const PictureArea& area, int width, int height) {
  if (area.picture_width <= 0 || area.picture_height <= 0) return 1.0;
  // The smaller ratio wins: a 640×480 picture with a strip of 20 in a 1280×740 window gives sx 2
  // and sy 1.5, so 1.5.
  double sx = static_cast<double>(width) / area.picture_width;
  double sy = static_cast<double>(height - area.strip_height) / area.picture_height;
  return std::max(kMinimumScale, std::min(sx, sy));
}

Placement placePicture(const PictureArea& area, int window_width, int window_height, double scale) {
  Placement p;
  p.scale = scale;
  p.width = scaled(area.picture_width, scale);
  p.height = scaled(area.picture_height, scale);
  int area_height = window_height - area.strip_height;
  p.x = std::max(0, (window_width - p.width) / 2);
  p.y = area.strip_height + std::max(0, (area_height - p.height) / 2);
  return p;
}

void windowToClient(const Placement& placement, int window_x, int window_y, int& client_x,
                    int& client_y) {
  // Floor, not truncation: one pixel above the picture is row -1, not row 0.
  client_x = static_cast<int>(std::floor((window_x - placement.x) / placement.scale));
  client_y = static_cast<int>(std::floor((window_y - placement.y) / placement.scale));
}

}  // namespace velm
