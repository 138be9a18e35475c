// Where drawing wrote, as a few rectangles: the composer restores exactly
// these from its cached layers the next frame, so two small changes far
// apart (a typed glyph and the click-wait icon) cost two small copies, not
// the box around both.
//
// A rectangle added inside or next to one already held is merged with it
// when the merged box covers no more pixels than the two did apart; past
// kDamageRects rectangles, the two whose merged box grows the least are
// merged. The rectangles may overlap; together they always cover every
// rectangle added.
//
// Operations: DamageBox::add, DamageRects::add, DamageRects::bounds,
// DamageRects::area.
#pragma once

#include <array>
#include <cstdint>

namespace velm {

// One rectangle (x2 and y2 exclusive). Empty while x1 >= x2 or y1 >= y2.
struct DamageBox {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  bool empty() const { return x1 >= x2 || y1 >= y2; }
  // Grows the box to the bounding box of itself and the rectangle (empty
  // rectangles add nothing).
  void add(int x, int y, int width, int height);
  void add(const DamageBox& other) {
    add(other.x1, other.y1, other.x2 - other.x1, other.y2 - other.y1);
  }
};

inline constexpr int kDamageRects = 8;

struct DamageRects {
  std::array<DamageBox, kDamageRects> boxes{};
  int count = 0;  // boxes[0, count) are held, none of them empty

  bool empty() const { return count == 0; }
  void clear() { count = 0; }
  void add(int x, int y, int width, int height);
  void add(const DamageBox& box);
  void add(const DamageRects& other);
  // The bounding box of all the rectangles.
  DamageBox bounds() const;
  // Pixels covered by the rectangles, overlaps counted once per rectangle.
  std::int64_t area() const;
};

}  // namespace velm
