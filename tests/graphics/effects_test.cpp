// The arithmetic of transitions and effects: generator, masks, shake, the
// step of every transition kind, the iris walk, the sprite order and the
// picture-name hook.
#include "graphics/effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "graphics/graphics.h"

namespace velm {
namespace {

TEST(Effects, GeneratorIsTheRuntimesLinearCongruential) {
  LcgRandom r;  // state 1
  // state × 22695477 + 1, bits 16 … 30, from state 1.
  EXPECT_EQ(nextRandom(r), 346);
  EXPECT_EQ(nextRandom(r), 130);
  EXPECT_EQ(nextRandom(r), 10982);
  EXPECT_EQ(nextRandom(r), 1090);
  LcgRandom big{0xFFFFFFFFu};
  for (int i = 0; i < 1000; ++i) {
    const int v = nextRandom(big);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
}

TEST(Effects, HorizontalShakeFallsOffOverThreeFramesPerStep) {
  ShakeCounters shake{1, 10, 8, 8, 0};
  LcgRandom r;
  const int expected[8] = {10, -8, 7, -6, 5, -3, 2, -1};
  int frames = 0;
  bool ended = false;
  for (int step = 0; step < 8; ++step) {
    for (int sub = 0; sub < 3; ++sub) {
      ASSERT_FALSE(ended) << "frame " << frames;
      const ShakeOffset o = stepShake(shake, r, ended);
      EXPECT_EQ(o.x, expected[step]) << "frame " << frames;
      EXPECT_EQ(o.y, 0);
      ++frames;
    }
  }
  EXPECT_TRUE(ended);  // in the 24th frame
  EXPECT_EQ(shake.kind, 0);
  EXPECT_EQ(shake.timer, 0);
  const ShakeOffset after = stepShake(shake, r, ended);
  EXPECT_EQ(after.x, 0);
  EXPECT_FALSE(ended);
}

TEST(Effects, VerticalAndRandomShakes) {
  LcgRandom r;
  bool ended = false;
  ShakeCounters vertical{2, 6, 3, 3, 0};
  const ShakeOffset v = stepShake(vertical, r, ended);
  EXPECT_EQ(v.x, 0);
  EXPECT_EQ(v.y, -6);  // L = 3 is odd

  ShakeCounters both{3, 10, 10, 10, 0};
  LcgRandom expected_r;
  const int r1 = nextRandom(expected_r);
  const int r2 = nextRandom(expected_r);
  const ShakeOffset b = stepShake(both, r, ended = false);
  EXPECT_EQ(b.x, r1 % 20 - 10);  // L = P: the full amplitude
  EXPECT_EQ(b.y, r2 % 20 - 10);

  // Kinds other than 1 … 3 and broken counters do not move and still end.
  for (ShakeCounters odd : {ShakeCounters{4, 10, 2, 2, 0}, ShakeCounters{1, 10, 2, 0, 0},
                            ShakeCounters{3, 0, 2, 2, 0}, ShakeCounters{1, 10, -1, 5, 2}}) {
    int frames = 0;
    ended = false;
    while (!ended && frames < 100) {
      const ShakeOffset o = stepShake(odd, r, ended);
      EXPECT_EQ(o.x, 0);
      EXPECT_EQ(o.y, 0);
      ++frames;
    }
    EXPECT_TRUE(ended);
    EXPECT_LE(frames, 6);
  }
}

// Frames a transition runs at V = 0 without late frames until it is done.
int framesUntilDone(int kind, int counter, int total, int width, int height, int variant = 0,
                    int late = 0) {
  for (int frame = 1; frame <= 10000; ++frame) {
    int f = late;
    if (stepTransition(kind, counter, total, variant, f, width, height).done) return frame;
  }
  return -1;
}

TEST(Effects, TransitionLengths) {
  struct Case {
    int kind;
    int total;
    int variant;
    int late;
    int frames;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 8},   {2, 0, 0, 0, 16},      {3, 0, 0, 0, 64},  {5, 0, 0, 0, 16},
      {6, 0, 0, 0, 32},  {7, 0, 0, 0, 64},      {8, 0, 0, 0, 16},  {9, 0, 0, 0, 32},
      {10, 0, 0, 0, 64}, {14, 0, 0, 0, 32},     {15, 0, 0, 0, 32}, {15, 0, 4, 0, 256},
      {14, 0, 1, 0, 16}, {127, 1000, 0, 0, 59},  // transition byte 137: 59 frames
      {1, 0, 0, 1, 4},                           // a frame late each time: two steps a frame
      {10, 0, 0, 1, 22},                         // kind 10 takes 4 more for each late frame
      {3, 0, 99, 0, 64},  // a variant outside 0 … 4 acts as 0 (kind 3 has none)
      {19, 0, 0, 0, 1},  {126, 0, 0, 0, 1},  // no drawing rule: ends at once
      {127, 0, 0, 0, 1},                     // a fade without a length ends at once
  };
  for (const Case& c : cases) {
    const int start = c.kind == 127 ? c.total : transitionStartCounter(c.kind);
    EXPECT_EQ(framesUntilDone(c.kind, start, c.total, 640, 480, c.variant, c.late), c.frames)
        << "kind " << c.kind << " V " << c.variant << " F " << c.late;
  }
}

TEST(Effects, BandTransitionsEndByTheirSize) {
  // Kind 11 on 640 pixels at V = 0 ends in the frame in which C reaches 53,
  // drawing with s = 640 / 32 + 31 that frame.
  int c = 0;
  for (int frame = 1; frame <= 53; ++frame) {
    int f = 0;
    const TransitionFrame t = stepTransition(11, c, 0, 0, f, 640, 480);
    EXPECT_EQ(c, frame);
    EXPECT_EQ(t.done, frame == 53) << frame;
    EXPECT_EQ(t.s, frame == 53 ? 51 : frame);
  }
  // Rows of 24 by the height; V = 1 triples the speed.
  c = 0;
  int f = 0;
  TransitionFrame t = stepTransition(12, c, 0, 1, f, 640, 480);
  EXPECT_EQ(t.s, 3);
  EXPECT_EQ(framesUntilDone(12, 0, 0, 640, 480), 20 + 24 + 1);
  // Kinds 16 … 18 end without drawing.
  c = 20;
  t = stepTransition(16, c, 0, 0, f, 640, 480);
  EXPECT_TRUE(t.done);
  EXPECT_FALSE(t.draw);
  EXPECT_EQ(framesUntilDone(17, 0, 0, 640, 480), 20);  // 20 × 20 > 384
  EXPECT_EQ(framesUntilDone(18, 0, 0, 640, 480, 4), 129);
}

TEST(Effects, MaskImages) {
  const int w = 20;
  const int h = 10;
  LcgRandom r;
  auto at = [&](const Image& m, int x, int y) {
    return m.pixels[static_cast<std::size_t>(y * w + x)];
  };

  const Image rows = *makeMaskImage(0, w, h, r);
  EXPECT_EQ(rows.format, PixelFormat::kGrey8);
  // Row i (even) and its mirror get i × 255 / H; later rows overwrite.
  EXPECT_EQ(at(rows, 3, 0), 0);
  EXPECT_EQ(at(rows, 3, 2), 2 * 255 / h);
  EXPECT_EQ(at(rows, 3, 9), 0);
  EXPECT_EQ(at(rows, 3, 7), 2 * 255 / h);
  EXPECT_EQ(at(rows, 0, 8), 8 * 255 / h);
  EXPECT_EQ(at(rows, 0, 1), 8 * 255 / h);

  const Image columns = *makeMaskImage(1, w, h, r);
  EXPECT_EQ(at(columns, 4, 5), 4 * 255 / w);
  EXPECT_EQ(at(columns, w - 1 - 4, 5), 4 * 255 / w);

  LcgRandom r2;
  LcgRandom expect;
  const Image noise = *makeMaskImage(2, w, h, r2);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(noise.pixels[static_cast<std::size_t>(i)], nextRandom(expect) & 0xFF);

  const Image blocks = *makeMaskImage(3, w, h, r2);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      EXPECT_EQ(at(blocks, x, y), at(blocks, x / 4 * 4, y / 4 * 4)) << x << "," << y;
    }
  }
  const Image big = *makeMaskImage(4, w, h, r2);
  EXPECT_EQ(at(big, 15, 9), at(big, 0, 0));
  EXPECT_EQ(at(big, 19, 0), at(big, 16, 0));

  LcgRandom r5;
  LcgRandom e5;
  const Image striped = *makeMaskImage(5, w, h, r5);
  for (int i = 0; i < h; i += 2) {
    const int v = nextRandom(e5) & 0xFF;
    EXPECT_EQ(at(striped, 7, h - 1 - i), v);
    EXPECT_EQ(at(striped, 7, h - 2 - i), 0);  // the rows between stay 0
  }

  EXPECT_FALSE(makeMaskImage(0, 0, 10, r).has_value());
  EXPECT_FALSE(makeMaskImage(2, 100000, 100000, r).has_value());
  const Image other = *makeMaskImage(9, 3, 3, r);
  for (auto b : other.pixels) EXPECT_EQ(b, 0);
}

TEST(Effects, IrisWalkCoversTheCircle) {
  const int w = 640;
  const int h = 480;
  for (int radius : {0, 1, 7, 100, 239, 300}) {
    std::vector<IrisRow> rows;
    irisRows(w, h, radius, rows);
    std::set<int> seen;
    std::map<int, int> widest;  // rows repeat; the widest segment is what shows
    for (const IrisRow& row : rows) {
      seen.insert(row.y);
      widest[row.y] = std::max(widest[row.y], row.half_width);
      EXPECT_LE(row.half_width, w / 2);
    }
    // Each row's widest half-width lies between the circle's on that row and
    // on the row one step nearer the centre (a pixel either side).
    if (radius <= w / 2) {
      for (const auto& [y, half] : widest) {
        const double dy = std::abs(y - h / 2);
        const double r2 = double(radius) * radius;
        const double low = std::sqrt(std::max(0.0, r2 - dy * dy));
        const double high =
            std::sqrt(std::max(0.0, r2 - std::max(0.0, dy - 1) * std::max(0.0, dy - 1)));
        EXPECT_GE(half, low - 1) << "r " << radius << " row " << y;
        EXPECT_LE(half, high + 1) << "r " << radius << " row " << y;
      }
    }
    // Every row from the top of the circle to its bottom is visited.
    const int top = std::max(h / 2 - radius, 0);
    const int bottom = std::min(h / 2 + radius, h);
    for (int y = top; y <= bottom; ++y) {
      if (y - h / 2 > h / 2 || h / 2 - y > h / 2) continue;
      EXPECT_TRUE(seen.count(y)) << "r " << radius << " row " << y;
    }
  }
}

TEST(Effects, SpriteOrder) {
  struct Case {
    int s50;
    int n;
    std::vector<int> order;
  };
  const std::array<int, 5> explicit_order{3, 1, 4, 0, 2};
  const Case cases[] = {
      {0, 5, {0, 4, 1, 3, 2}}, {1, 5, {0, 4, 3, 2, 1}}, {2, 5, {0, 4, 1, 2, 3}},
      {3, 5, {4, 3, 2, 1, 0}}, {4, 5, {0, 1, 2, 3, 4}}, {4, 4, {0, 1, 2, 3}},
      {0, 3, {0, 2, 1}},       {1, 2, {1, 0}},          {3, 4, {3, 2, 1, 0}},
      {5, 5, {3, 1, 4, 0, 2}}, {-7, 3, {0, 2, 1}},
  };
  for (const Case& c : cases) {
    const std::array<int, 5> got = spriteOrder(c.s50, c.n, explicit_order);
    for (std::size_t k = 0; k < c.order.size(); ++k) {
      EXPECT_EQ(got[k], c.order[k]) << "S50 " << c.s50 << " n " << c.n << " k " << k;
    }
  }
}

TEST(Effects, NormalisePictureName) {
  struct Case {
    int kind;
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {1, "abc", "ABC"},
      {2, "abc", "#ABC"},
      {3, "abc", "#ABC"},
      {2, "#hero", "#HERO"},
      {1, "#hall", "#HALL"},
      {2, "", ""},
      {3, "", ""},
      {1, "sf80", "SF80"},
      // The trail byte of a double-byte character is no letter.
      {2, "\x83\x61", "#\x83\x61"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalisePictureName(c.kind, c.in), c.out) << c.kind << " " << c.in;
  }
}

}  // namespace
}  // namespace velm
