// Clipping of one rectangle copy, shared by the drawing operations and the
// pixel routines.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "graphics/damage_rects.h"

namespace velm {

// One copy after clipping: w × h pixels from (src_x, src_y) of the source to
// (dst_x, dst_y) of the target, all inside both.
struct ClippedCopy {
  int dst_x, dst_y, src_x, src_y, w, h;
};

// The source rectangle (sx, sy, w, h) of a source_width × source_height
// picture placed at (x, y) of a target_width × target_height picture, cut to
// what lies inside both; nullopt when nothing does. 64-bit arithmetic, so
// any int coordinates are safe.
inline std::optional<ClippedCopy> clipCopy(std::int64_t x, std::int64_t y, std::int64_t sx,
                                           std::int64_t sy, std::int64_t w, std::int64_t h,
                                           int source_width, int source_height, int target_width,
                                           int target_height) {
  if (w <= 0 || h <= 0) return std::nullopt;
  if (sx < 0) {
    x -= sx;
    w += sx;
    sx = 0;
  }
  if (sy < 0) {
    y -= sy;
    h += sy;
    sy = 0;
  }
  w = std::min<std::int64_t>(w, source_width - sx);
  h = std::min<std::int64_t>(h, source_height - sy);
  if (x < 0) {
    sx -= x;
    w += x;
    x = 0;
  }
  if (y < 0) {
    sy -= y;
    h += y;
    y = 0;
  }
  w = std::min<std::int64_t>(w, target_width - x);
  h = std::min<std::int64_t>(h, target_height - y);
  if (w <= 0 || h <= 0) return std::nullopt;
  return ClippedCopy{static_cast<int>(x),  static_cast<int>(y), static_cast<int>(sx),
                     static_cast<int>(sy), static_cast<int>(w), static_cast<int>(h)};
}

// Cuts a clipped copy further to the box (none: unchanged), moving its
// source corner along; false when nothing is left.
inline bool narrowToBox(ClippedCopy& c, const DamageBox* box) {
  if (box == nullptr) return true;
  const int x1 = std::max(c.dst_x, box->x1);
  const int y1 = std::max(c.dst_y, box->y1);
  const int x2 = std::min(c.dst_x + c.w, box->x2);
  const int y2 = std::min(c.dst_y + c.h, box->y2);
  if (x1 >= x2 || y1 >= y2) return false;
  c.src_x += x1 - c.dst_x;
  c.src_y += y1 - c.dst_y;
  c.dst_x = x1;
  c.dst_y = y1;
  c.w = x2 - x1;
  c.h = y2 - y1;
  return true;
}

}  // namespace velm
