/*
 * Checks the blending arithmetic: div255 rounding, the rule opacity curve over grey level, border
 * and range, and the per-row blend and composite kernels. Worked one-pixel cases fix the exact
 * results of the plain and vectorised kernels. Random rows of many lengths then require the
 * vectorised and four-pixel kernels to give exactly the plain kernel's bytes, so any kernel change
 * must keep bit-for-bit agreement.
 */
#include "graphics/blend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/image.h"
#include "test_images.h"

namespace velm {
namespace {

TEST(Div255, RoundsToNearestOverTheWholeRange) {
  // Every product of two bytes, 0 to 65025, is compared with round-half-up division; for example
  // 382 must give 1 and 383 must give 2.
  for (int v = 0; v <= 255 * 255; ++v) {
    ASSERT_EQ(div255(v), static_cast<int>(std::floor(v / 255.0 + 0.5))) << v;
  }
}

TEST(RuleOpacity, WorkedValues) {
  struct Case {
    int grey, border, range, opacity;
  };
  // Expected values follow the arithmetic in the comments below and are then clamped to 0..255;
  // for example grey 255 at border 128, range 64 gives 65280 / 65 = 1004, and 1004 + 256 - 632 =
  // 628 clamps to 255, while grey 0 gives 256 - 632, which clamps to 0.
  const Case cases[] = {
      // Border 0: everything fully drawn.
      {0, 0, 64, 255},
      {0, 0, 1, 255},
      // Soft edge, border 128: 128 * (1008 + 256) >> 8 = 632.
      {255, 128, 64, 255},
      {100, 128, 64, 17},  // 25600 / 65 = 393; 393 + 256 - 632
      {0, 128, 64, 0},
      // Hard edge, border 128: 128 * (32768 + 256) >> 8 = 16512.
      {128, 128, 1, 128},  // 16384 + 256 - 16512
      {127, 128, 1, 0},
      // Border 255: at most 1 anywhere.
      {255, 255, 64, 1},
      {255, 255, 1, 1},
      {0, 255, 64, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ruleOpacity(c.grey, c.border, c.range), c.opacity)
        << c.grey << " " << c.border << " " << c.range;
  }
}

TEST(RuleOpacity, EndsAndOrderForBothRanges) {
  for (int range : {1, 64}) {
    for (int m = 0; m < 256; ++m) {
      EXPECT_EQ(ruleOpacity(m, 0, range), 255);
      // With range 64, border 255 gives 255 * 1264 >> 8 = 1259, so grey 255 leaves 1004 + 256 -
      // 1259 = 1; with range 1, 255 * 33024 >> 8 = 32895 against 32640 + 256, again 1.
      EXPECT_LE(ruleOpacity(m, 255, range), 1);
      // Darker levels never outlast brighter ones.
      for (int b = 0; b < 256; b += 5) {
        if (m > 0) {
          EXPECT_LE(ruleOpacity(m - 1, b, range), ruleOpacity(m, b, range));
        }
      }
    }
  }
}

TEST(RuleOpacity, OutOfRangeArgumentsAreClamped) {
  // Range -1 must act as 0, grey 300 and border -5 as 255 and 0, and range 1000 as 255, so each
  // argument is clamped before use.
  EXPECT_EQ(ruleOpacity(100, 128, -1), ruleOpacity(100, 128, 0));  // no division by zero
  EXPECT_EQ(ruleOpacity(300, -5, 64), ruleOpacity(255, 0, 64));
  EXPECT_EQ(ruleOpacity(-3, 999, 1000), ruleOpacity(0, 255, 255));
}

// Splits a packed pixel into its four bytes, lowest byte first, so that expected pixels compare
// byte for byte with the rows given to the kernels.
std::vector<std::uint8_t> pixelBytes(std::uint32_t p) {
  return {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8),
          static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 24)};
}

TEST(BlendRow, OnePixelResults) {
  struct Case {
    const char* what;
    std::uint32_t src, dst;
    int opacity;
    bool transparent;
    std::uint32_t expected;
  };
  // With transparency, the weight e is source alpha times opacity, through div255. Output alpha
  // uses the same weight, div255(255 * e + dst alpha * (255 - e)), so with e 64 over dst alpha 255
  // it stays 255.
  const Case cases[] = {
      {"opaque source copied, alpha 255", makePixel(10, 20, 30, 255), makePixel(1, 2, 3, 40), 255,
       true, makePixel(10, 20, 30, 255)},
      {"transparent source leaves dst", makePixel(10, 20, 30, 0), makePixel(1, 2, 3, 40), 255, true,
       makePixel(1, 2, 3, 40)},
      {"without transparency alpha 0 still draws", makePixel(10, 20, 30, 0), makePixel(1, 2, 3, 40),
       255, false, makePixel(10, 20, 30, 255)},
      {"opacity 0 draws nothing", makePixel(10, 20, 30, 255), makePixel(1, 2, 3, 40), 0, false,
       makePixel(1, 2, 3, 40)},
      // e = 128: div255(200 * 128 + 100 * 127) = div255(38300) = 150;
      // alpha div255(255 * 128 + 0) = 128.
      {"half alpha", makePixel(200, 200, 200, 128), makePixel(100, 100, 100, 0), 255, true,
       makePixel(150, 150, 150, 128)},
      // e = div255(255 * 128) = 128 from the opacity alone.
      {"half opacity", makePixel(200, 200, 200, 255), makePixel(100, 100, 100, 255), 128, false,
       makePixel(150, 150, 150, 255)},
      // e = div255(128 * 128) = 64: div255(200 * 64 + 100 * 191) = div255(31900) = 125.
      {"alpha and opacity multiply", makePixel(200, 200, 200, 128), makePixel(100, 100, 100, 255),
       128, true, makePixel(125, 125, 125, 255)},
  };
  for (const Case& c : cases) {
    // Each case runs through both kernels on a one-pixel row, each time starting from a fresh copy
    // of the destination so that one kernel's write cannot feed the other.
    for (bool plain : {true, false}) {
      std::vector<std::uint8_t> dst = pixelBytes(c.dst);
      const std::vector<std::uint8_t> src = pixelBytes(c.src);
      BlendSpan span;
      span.opacity = c.opacity;
      span.transparent = c.transparent;
      if (plain) {
        blendRowPlain(dst.data(), src.data(), 1, span);
      } else {
        blendRowVector(dst.data(), src.data(), 1, span);
      }
      EXPECT_EQ(dst, pixelBytes(c.expected)) << c.what << (plain ? " (plain)" : " (vector)");
    }
  }
}

// The vectorised kernels against the plain ones, on rows whose lengths leave
// every possible tail, for every kind of span.
TEST(BlendRow, VectorKernelGivesThePlainBytes) {
  // All three images are 67 pixels wide, so each row below is a prefix of a real image row; the
  // grey rule advances 67 bytes a row, one byte per pixel.
  const Image src = test::randomImage(67, 9, 1);
  const Image dst0 = test::randomImage(67, 9, 2);
  const Image grey = test::randomGrey(67, 9, 3);
  // At border 140, range 64, grey 0 maps to 0 and grey 255 to 255, with partial weights between
  // them, so the rule cases exercise all three outcomes.
  std::vector<std::uint8_t> lut(256);
  for (int m = 0; m < 256; ++m)
    lut[static_cast<std::size_t>(m)] = static_cast<std::uint8_t>(ruleOpacity(m, 140, 64));
  struct Case {
    int opacity;
    bool transparent;
    bool rule;
  };
  const Case cases[] = {{255, true, false},  {255, false, false}, {77, true, false},
                        {200, false, false}, {0, true, false},    {255, true, true},
                        {130, false, true},  {255, false, true}};
  // The cases cover opacity 0, partial and full, with and without transparency, and three of them
  // add the rule table; every kernel starts from identical bytes in its own copy.
  for (const Case& c : cases) {
    for (int y = 0; y < 9; ++y) {
      const int n = 59 + y;  // tails of 0 ... 3 pixels, within the 67-pixel rows
      std::vector<std::uint8_t> a(dst0.pixels.begin() + y * 67 * 4,
                                  dst0.pixels.begin() + (y * 67 + n) * 4);
      std::vector<std::uint8_t> b = a;
      std::vector<std::uint8_t> c4 = a;
      BlendSpan span;
      span.opacity = c.opacity;
      span.transparent = c.transparent;
      if (c.rule) {
        span.rule = grey.pixels.data() + y * 67;
        span.rule_opacity = lut.data();
      }
      const std::uint8_t* s = src.pixels.data() + y * 67 * 4;
      blendRowPlain(a.data(), s, n, span);
      blendRowVector(b.data(), s, n, span);
      blendRowSse2(c4.data(), s, n, span);
      ASSERT_EQ(a, c4) << "four-pixel kernel, row " << y;
      ASSERT_EQ(a, b) << "opacity " << c.opacity << " transparent " << c.transparent << " rule "
                      << c.rule << " row " << y;
    }
  }
}

TEST(CompositeRow, VectorKernelGivesThePlainBytes) {
  const Image src = test::randomImage(131, 4, 5);
  const Image dst0 = test::randomImage(131, 4, 6);
  // The lengths give an empty row, rows shorter than four pixels, and remainders 0, 1 and 3 after
  // groups of four, up to the full 131-pixel row.
  for (int n : {0, 1, 3, 4, 5, 7, 8, 9, 128, 131}) {
    std::vector<std::uint8_t> a(dst0.pixels.begin(), dst0.pixels.begin() + n * 4);
    std::vector<std::uint8_t> b = a;
    std::vector<std::uint8_t> c4 = a;
    compositeRowPlain(a.data(), src.pixels.data(), n);
    compositeRowVector(b.data(), src.pixels.data(), n);
    compositeRowSse2(c4.data(), src.pixels.data(), n);
    ASSERT_EQ(a, b) << n;
    ASSERT_EQ(a, c4) << n;
  }
}

}  // namespace
}  // namespace velm
