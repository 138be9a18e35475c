#include "graphics/damage_rects.h"

#include <algorithm>
#include <limits>

namespace velm {

namespace {

std::int64_t areaOf(const DamageBox& b) {
  return b.empty() ? 0 : std::int64_t{b.x2 - b.x1} * (b.y2 - b.y1);
}

DamageBox unionOf(DamageBox a, const DamageBox& b) {
  a.add(b);
  return a;
}

bool contains(const DamageBox& outer, const DamageBox& inner) {
  return outer.x1 <= inner.x1 && outer.y1 <= inner.y1 && inner.x2 <= outer.x2 &&
         inner.y2 <= outer.y2;
}

}  // namespace

void DamageBox::add(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  if (empty()) {
    *this = {x, y, x + width, y + height};
    return;
  }
  x1 = std::min(x1, x);
  y1 = std::min(y1, y);
  x2 = std::max(x2, x + width);
  y2 = std::max(y2, y + height);
}

void DamageRects::add(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  add(DamageBox{x, y, x + width, y + height});
}

void DamageRects::add(const DamageBox& added) {
  if (added.empty()) return;
  DamageBox box = added;
  // Merge with every held box that the merged box covers at no extra cost;
  // a merged box may now merge with another, so look again from the start.
  for (int i = 0; i < count;) {
    const DamageBox& held = boxes[static_cast<std::size_t>(i)];
    if (contains(held, box)) return;
    const DamageBox merged = unionOf(held, box);
    if (areaOf(merged) <= areaOf(held) + areaOf(box)) {
      box = merged;
      boxes[static_cast<std::size_t>(i)] = boxes[static_cast<std::size_t>(count - 1)];
      --count;
      i = 0;
      continue;
    }
    ++i;
  }
  if (count == kDamageRects) {
    // Full: merge the pair (the new box among them) whose merged box grows
    // the least over the two apart, and keep the new box in the freed place.
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    int a = -1;
    int b = -1;
    for (int i = 0; i <= count; ++i) {
      const DamageBox& p = i == count ? box : boxes[static_cast<std::size_t>(i)];
      for (int j = i + 1; j <= count; ++j) {
        const DamageBox& q = j == count ? box : boxes[static_cast<std::size_t>(j)];
        const std::int64_t growth = areaOf(unionOf(p, q)) - areaOf(p) - areaOf(q);
        if (growth < best) {
          best = growth;
          a = i;
          b = j;
        }
      }
    }
    const DamageBox merged = unionOf(boxes[static_cast<std::size_t>(a)],
                                     b == count ? box : boxes[static_cast<std::size_t>(b)]);
    if (b == count) {
      // The new box went into a held one: add the result afresh, as it may
      // now swallow others.
      boxes[static_cast<std::size_t>(a)] = boxes[static_cast<std::size_t>(count - 1)];
      --count;
      add(merged);
      return;
    }
    boxes[static_cast<std::size_t>(a)] = merged;
    boxes[static_cast<std::size_t>(b)] = box;
    return;
  }
  boxes[static_cast<std::size_t>(count++)] = box;
}

void DamageRects::add(const DamageRects& other) {
  for (int i = 0; i < other.count; ++i) add(other.boxes[static_cast<std::size_t>(i)]);
}

DamageBox DamageRects::bounds() const {
  DamageBox out;
  for (int i = 0; i < count; ++i) out.add(boxes[static_cast<std::size_t>(i)]);
  return out;
}

std::int64_t DamageRects::area() const {
  std::int64_t total = 0;
  for (int i = 0; i < count; ++i) total += areaOf(boxes[static_cast<std::size_t>(i)]);
  return total;
}

}  // namespace velm
