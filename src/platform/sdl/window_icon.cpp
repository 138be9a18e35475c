#include "platform/sdl/window_icon.h"

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

// Distance from point p to the segment a-b.
double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  double cx = ax + t * dx - px, cy = ay + t * dy - py;
  return std::sqrt(cx * cx + cy * cy);
}

// Coverage 0..1 of a shape edge at signed distance d (negative inside).
double coverage(double d) { return std::clamp(0.5 - d, 0.0, 1.0); }

}  // namespace

std::vector<std::uint32_t> drawWindowIcon() {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kIconSize) * kIconSize);
  const double half = kIconSize / 2.0, radius = 6.0, inset = 1.0;
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      double px = x + 0.5, py = y + 0.5;
      // Rounded square: distance to a square shrunk by the corner radius.
      double qx = std::abs(px - half) - (half - inset - radius);
      double qy = std::abs(py - half) - (half - inset - radius);
      double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
      double box = outside + std::min(std::max(qx, qy), 0.0) - radius;
      double a = coverage(box);
      // The letter: two strokes meeting at the bottom.
      double v = std::min(segmentDistance(px, py, 8.0, 8.0, 16.0, 25.0),
                          segmentDistance(px, py, 24.0, 8.0, 16.0, 25.0)) -
                 2.2;
      double w = coverage(v);
      // Indigo deepening towards the bottom, blended with white by the letter.
      double shade = py / kIconSize;
      double r = 0x40 - 0x18 * shade, g = 0x48 - 0x18 * shade, b = 0xA8 - 0x30 * shade;
      r += (255 - r) * w;
      g += (255 - g) * w;
      b += (255 - b) * w;
      auto c = [](double c) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.0, 255.0)));
      };
      pixels[static_cast<std::size_t>(y) * kIconSize + x] =
          (c(a * 255) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
    }
  }
  return pixels;
}

}  // namespace velm
