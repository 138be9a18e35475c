// The damage rectangles must cover every rectangle added (a restore that
// misses a written pixel leaves stale pixels on the screen), stay within
// their limit, and keep distant changes apart (the point of having more
// than one box).
#include "graphics/damage_rects.h"

#include <gtest/gtest.h>

#include <vector>

namespace velm {
namespace {

bool covered(const DamageRects& d, int x, int y) {
  for (int i = 0; i < d.count; ++i) {
    const DamageBox& b = d.boxes[static_cast<std::size_t>(i)];
    if (b.x1 <= x && x < b.x2 && b.y1 <= y && y < b.y2) return true;
  }
  return false;
}

struct Case {
  const char* name;
  std::vector<DamageBox> added;
  int count;          // boxes held afterwards
  std::int64_t area;  // their summed area
};

TEST(DamageRects, CoverWhatWasAddedWithFewBoxes) {
  const Case cases[] = {
      {"empty rectangles add nothing", {{5, 5, 5, 9}, {3, 3, 1, 8}}, 0, 0},
      {"a box inside another", {{0, 0, 100, 50}, {10, 10, 20, 20}}, 1, 5000},
      {"two distant boxes stay apart", {{0, 0, 10, 10}, {600, 400, 620, 420}}, 2, 100 + 400},
      {"side by side merge", {{0, 0, 10, 10}, {10, 0, 20, 10}}, 1, 200},
      {"a cross stays two boxes", {{40, 0, 60, 100}, {0, 40, 100, 60}}, 2, 4000},
      {"a merge that swallows a third box",
       {{0, 0, 10, 10}, {20, 0, 30, 10}, {0, 0, 30, 10}},
       1,
       300},
  };
  for (const Case& c : cases) {
    DamageRects d;
    for (const DamageBox& b : c.added) d.add(b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1);
    EXPECT_EQ(d.count, c.count) << c.name;
    EXPECT_EQ(d.area(), c.area) << c.name;
  }
}

TEST(DamageRects, ManyScatteredBoxesAreMergedButStillCovered) {
  DamageRects d;
  std::vector<DamageBox> added;
  for (int n = 0; n < 40; ++n) {
    const DamageBox b{(n * 97) % 1200, (n * 53) % 700, 0, 0};
    added.push_back({b.x1, b.y1, b.x1 + 8 + n % 5, b.y1 + 6 + n % 3});
    d.add(added.back());
    ASSERT_LE(d.count, kDamageRects);
  }
  for (const DamageBox& b : added) {
    for (int y = b.y1; y < b.y2; ++y) {
      for (int x = b.x1; x < b.x2; ++x) ASSERT_TRUE(covered(d, x, y)) << x << "," << y;
    }
  }
  // Merging keeps far less than the box around everything.
  const DamageBox all = d.bounds();
  EXPECT_LT(d.area(), std::int64_t{all.x2 - all.x1} * (all.y2 - all.y1) / 2);
}

}  // namespace
}  // namespace velm
