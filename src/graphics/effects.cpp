/*
 * Holds the arithmetic behind the transitions and effects, with no drawing. An LCG supplies the
 * random masks and the shake. stepShake and stepTransition advance counters that the caller keeps
 * between frames, irisRows lists a circle's rows, and spriteOrder picks a drawing order.
 * makeMaskImage and stepShake both consume numbers from whatever LcgRandom they are handed, so
 * calling them in another order changes the sequence each one sees.
 */
#include "graphics/effects.h"

#include <algorithm>
#include <cstring>

namespace velm {

int nextRandom(LcgRandom& random) {
  // Unsigned arithmetic wraps modulo 2^32. From state 1 the next state is 22695478, and its bits
  // 16 … 30 give 346.
  random.state = random.state * 22695477u + 1u;
  return static_cast<int>((random.state >> 16) & 0x7FFF);
}

std::optional<Image> makeMaskImage(int type, int width, int height, LcgRandom& random) {
  std::optional<Image> mask = makeImage(width, height, PixelFormat::kGrey8);
  if (!mask) return std::nullopt;
  const int w = width;
  const int h = height;
  std::uint8_t* p = mask->pixels.data();
  auto row = [&](int y) { return p + static_cast<std::size_t>(y) * w; };
  switch (type) {
    case 0:
      // Every second row and its mirror are written. With h = 4, i = 0 sets rows 0 and 3 to 0, and
      // i = 2 sets rows 2 and 1 to 127.
      for (int i = 0; i < h; i += 2) {
        const auto v = static_cast<std::uint8_t>(i * 255 / h);
        std::memset(row(i), v, static_cast<std::size_t>(w));
        std::memset(row(h - 1 - i), v, static_cast<std::size_t>(w));
      }
      break;
    case 1:
      for (int j = 0; j < w; j += 2) {
        const auto v = static_cast<std::uint8_t>(static_cast<std::int64_t>(j) * 255 / w);
        for (int y = 0; y < h; ++y) {
          row(y)[j] = v;
          row(y)[w - 1 - j] = v;
        }
      }
      break;
    case 2:
      for (std::size_t i = 0; i < mask->pixels.size(); ++i) {
        // Only the low byte of each 15-bit number is kept.
        p[i] = static_cast<std::uint8_t>(nextRandom(random) & 0xFF);
      }
      break;
    case 3:
    case 4: {
      const int block = type == 3 ? 4 : 16;
      for (int by = 0; by < h; by += block) {
        for (int bx = 0; bx < w; bx += block) {
          const auto v = static_cast<std::uint8_t>(nextRandom(random) & 0xFF);
          // The last block in a row or column is cut to the image edge, so a width of 10 with
          // 4-pixel blocks ends in a 2-pixel block.
          const int bw = std::min(block, w - bx);
          for (int y = by; y < std::min(by + block, h); ++y) {
            std::memset(row(y) + bx, v, static_cast<std::size_t>(bw));
          }
        }
      }
      break;
    }
    case 5:
      for (int i = 0; i < h; i += 2) {
        // Only rows at an even distance from the bottom get a value; the rows between keep what
        // makeImage gave them.
        std::memset(row(h - 1 - i), nextRandom(random) & 0xFF, static_cast<std::size_t>(w));
      }
      break;
    default:
      break;
  }
  return mask;
}

ShakeOffset stepShake(ShakeCounters& shake, LcgRandom& random, bool& ended) {
  ended = false;
  ShakeOffset offset;
  const std::int64_t a = shake.amplitude;
  const std::int64_t l = shake.timer;
  const std::int64_t p = shake.period;
  // There is no offset unless both the period and the timer are positive, but the counters below
  // still step.
  if (p > 0 && l > 0) {
    switch (shake.kind) {
      case 1:
      case 2: {
        // With A = 8, L = 3 and P = 6, v = 4, and odd L flips it to −4.
        std::int64_t v = a * l / p;
        if (l % 2 != 0) v = -v;
        (shake.kind == 1 ? offset.x : offset.y) = static_cast<int>(v);
        break;
      }
      case 3:
        if (a > 0) {
          const std::int64_t r1 = nextRandom(random);
          const std::int64_t r2 = nextRandom(random);
          // r % (2A) − A lies in [−A, A − 1] before it is scaled by L / P.
          offset.x = static_cast<int>((r1 % (2 * a) - a) * l / p);
          offset.y = static_cast<int>((r2 % (2 * a) - a) * l / p);
        }
        break;
      default:
        break;
    }
  }
  if (shake.timer != 0) {
    // The subframe runs 0, 1, 2, so the timer moves once every third call.
    if (shake.subframe >= 2) {
      shake.subframe = 0;
      // A negative timer (not one SHAKE makes) counts up to 0 alike.
      shake.timer += shake.timer > 0 ? -1 : 1;
    } else {
      ++shake.subframe;
    }
    // Only the call that brings the timer to 0 reports ended; a timer already at 0 leaves ended
    // false.
    if (shake.timer == 0) {
      shake.kind = 0;
      ended = true;
    }
  }
  return offset;
}

bool knownTransitionKind(int kind) { return (kind >= 1 && kind <= 18 && kind != 4) || kind == 127; }

int transitionStartCounter(int kind) {
  switch (kind) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 14:
    case 15:
      return 255;
    default:
      return 0;
  }
}

namespace {

// An S11 outside 0 … 4 steps like variant 0.
int variantIndex(int variant) { return variant >= 0 && variant <= 4 ? variant : 0; }

// Landing exactly on 0 is not done; only going below 0 ends the transition. From 32 with a step of
// 32 it reaches 0 and ends on the next frame.
bool countDown(int& counter, int amount) {
  counter -= amount;
  if (counter < 0) {
    counter = 0;
    return true;
  }
  return false;
}

}  // namespace

TransitionFrame stepTransition(int kind, int& counter, int total, int variant, int& late_frames,
                               int width, int height) {
  TransitionFrame frame;
  // Late frames are clamped to 0 … 8, so one frame advances by 1 to 9 steps. For kind 1 with 2
  // late frames, f1 = 3 and the counter falls by 96.
  const int f1 = std::clamp(late_frames, 0, 8) + 1;
  const int v = variantIndex(variant);
  switch (kind) {
    case 1:
    case 2:
    case 3: {
      static constexpr int kStep[3] = {32, 16, 4};
      frame.done = countDown(counter, f1 * kStep[kind - 1]);
      break;
    }
    case 5:
    case 6:
    case 7: {
      static constexpr int kStep[3] = {16, 8, 4};
      frame.done = countDown(counter, f1 * kStep[kind - 5]);
      break;
    }
    case 8:
    case 9:
      frame.done = countDown(counter, f1 * (kind == 8 ? 16 : 8));
      break;
    case 10:
      // The step is 8 × f1 − 4, which is 4 on time and 20 with 2 late frames. Only this kind
      // consumes the late frames.
      frame.done = countDown(counter, f1 * 4 + 4 * (f1 - 1));
      late_frames = 0;
      break;
    case 11:
    case 12:
    case 13: {
      counter += f1;
      const int c = counter;
      static constexpr int kMul[5] = {1, 3, 1, 1, 1};
      static constexpr int kDiv[5] = {1, 1, 2, 3, 4};
      // Variant 1 triples the size, and variants 2 … 4 divide it by 2, 3 or 4.
      frame.s = c * kMul[v] / kDiv[v];
      // For a width of 640 with kind 11 there are 20 bands of 32, so the transition ends once s
      // exceeds 52, with s set to 51.
      const int bands = kind == 12 ? height / 24 : width / 32;
      const int band = kind == 12 ? 24 : 32;
      if (frame.s > bands + band) {
        frame.s = bands + band - 1;
        frame.done = true;
      }
      break;
    }
    case 14:
    case 15: {
      static constexpr int kStep[5] = {8, 16, 4, 2, 1};
      frame.done = countDown(counter, f1 * kStep[v]);
      break;
    }
    case 16: {
      counter += f1;
      static constexpr int kMul[5] = {32, 96, 16, 8, 4};
      // The size grows from the counter rather than being stepped down, and the frame that passes
      // the width draws nothing.
      frame.s = counter * kMul[v];
      if (frame.s > width) {
        frame.done = true;
        frame.draw = false;
      }
      break;
    }
    case 17:
    case 18: {
      counter += f1;
      static constexpr int kMul[5] = {20, 40, 10, 5, 3};
      frame.s = counter * kMul[v];
      if (frame.s > 3 * width / 5) {
        frame.done = true;
        frame.draw = false;
      }
      break;
    }
    case 127:
      // A fade of no length would divide by zero and never end: it ends.
      if (total <= 0) {
        frame.done = true;
        frame.draw = false;
        break;
      }
      // It steps by 17 each frame, without scaling for late frames.
      if (counter != 0) counter -= 17;
      if (counter < 0) {
        counter = 0;
        frame.done = true;
      }
      break;
    default:
      // No drawing rule: ends at once, drawing nothing.
      frame.done = true;
      frame.draw = false;
      break;
  }
  return frame;
}

void irisRows(int width, int height, int radius, std::vector<IrisRow>& rows) {
  rows.clear();
  if (radius < 0) return;
  // The walk covers one octant (x ≤ y), and each step mirrors into four rows about the centre row,
  // with half-widths capped at half the width.
  const int hw = width / 2;
  const int hh = height / 2;
  std::int64_t d = radius;
  int x = 0;
  int y = radius;
  while (x <= y) {
    const int m = std::min(y, hw);
    const int n = std::min(x, hw);
    // Rows farther than half the height from the centre are skipped.
    if (x <= hh) {
      rows.push_back({hh - x, m});
      rows.push_back({hh + x, m});
    }
    if (y <= hh) {
      rows.push_back({hh - y, n});
      rows.push_back({hh + y, n});
    }
    x = x + 1;
    // The error term loses 2x − 1 for the old x. When it goes negative, y steps inward and the
    // term gains 2(y − 1). For r = 2, d goes 2, 3, 2, then −1 → 1 as y becomes 1 and the loop
    // stops.
    d = d - (2 * (x - 1) - 1);
    if (d < 0) {
      d = d + 2 * (y - 1);
      y = y - 1;
    }
  }
}

std::array<int, 5> spriteOrder(int order_variable, int n,
                               const std::array<int, 5>& explicit_order) {
  // The explicit order is returned as given, entries unchecked.
  if (order_variable >= 5) return explicit_order;
  static constexpr int kOrders[5][5][5] = {
      // n = 1
      {{0}, {0}, {0}, {0}, {0}},
      // n = 2
      {{0, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 1}},
      // n = 3
      {{0, 2, 1}, {2, 1, 0}, {0, 1, 2}, {2, 1, 0}, {0, 1, 2}},
      // n = 4
      {{0, 3, 1, 2}, {0, 3, 2, 1}, {0, 3, 1, 2}, {3, 2, 1, 0}, {0, 1, 2, 3}},
      // n = 5
      {{0, 4, 1, 3, 2}, {0, 4, 3, 2, 1}, {0, 4, 1, 2, 3}, {4, 3, 2, 1, 0}, {0, 1, 2, 3, 4}},
  };
  std::array<int, 5> order{0, 1, 2, 3, 4};
  // Any n outside 1 … 5 gives the identity order.
  if (n < 1 || n > 5) return order;
  // A negative order variable (not one the table knows) draws like 0.
  const int s = order_variable < 0 ? 0 : order_variable;
  // The short rows are zero-filled by aggregate initialisation, so n = 2 with S50 = 1 gives {1, 0,
  // 0, 0, 0}.
  for (int k = 0; k < 5; ++k) order[static_cast<std::size_t>(k)] = kOrders[n - 1][s][k];
  return order;
}

}  // namespace velm
