/*
 * Checks the canvas: drawable handles, including their refusal of bad, stale or oversized input,
 * and each drawing call (plain, partial, stretched, through a grey rule, and copied back into a
 * drawable) for clipping and exact pixel results. Targets sit inside a ring of canary pixels, so
 * any write past the edge of a view is caught. Drawing calls return 0 when they run, even when
 * clipping leaves nothing to draw, and -1 for a refused handle. The last test requires the
 * vectorised and plain kernel paths to produce identical bytes.
 */
#include "graphics/canvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "test_images.h"

namespace velm {
namespace {

// Fill for the guard ring; the colours the tests draw with must differ from it, or a stray write
// would go unnoticed.
constexpr std::uint32_t kCanary = 0x5A5A5A5Au;

// A target view inside a larger buffer: a ring of canary pixels around it
// shows any write outside the view.
struct GuardedTarget {
  // The target plus two pixels on every side, all filled with the canary.
  Image whole;
  PixelView view;
  GuardedTarget(int width, int height, std::uint32_t fill)
      : whole(test::solidImage(width + 4, height + 4, kCanary)) {
    // The view starts at pixel (2, 2) of whole and steps by whole's stride; for a 3 × 3 target,
    // whole is 7 × 7 and the view starts 16 pixels, or 64 bytes, in.
    view = {whole.pixels.data() + (2 * whole.width + 2) * 4, width, height,
            static_cast<std::ptrdiff_t>(whole.width) * 4};
    clearTarget(view, fill);
  }
  std::uint32_t at(int x, int y) const { return pixelAt(whole, x + 2, y + 2); }
  bool guardIntact() const {
    for (int y = 0; y < whole.height; ++y) {
      for (int x = 0; x < whole.width; ++x) {
        // Inside is the view's area; every other pixel, the whole ring, must still hold the
        // canary.
        const bool inside = x >= 2 && y >= 2 && x < whole.width - 2 && y < whole.height - 2;
        if (!inside && pixelAt(whole, x, y) != kCanary) return false;
      }
    }
    return true;
  }
};

// Stores the image in the canvas image list, then returns the handle that makeDrawable gives for
// that entry.
int drawableOf(Canvas& canvas, Image image) {
  const int memory = addImage(canvas.images, std::move(image));
  return makeDrawable(canvas, memory);
}

TEST(Handles, InvalidStaleAndMadeUpHandlesAreRefused) {
  Canvas canvas;
  GuardedTarget target(4, 4, kOpaqueBlack);
  const int d = drawableOf(canvas, test::solidImage(2, 2, makePixel(255, 0, 0, 255)));
  ASSERT_NE(d, -1);
  // The bad handles are negative, the next unused handle, d with bit 16 flipped, INT_MAX and an
  // arbitrary number. Each must make drawing fail with -1 and make releaseDrawable return true,
  // which here means refused.
  for (int bad : {-1, d + 1, d ^ 0x10000, INT_MAX, 12345}) {
    EXPECT_EQ(drawImage(canvas, target.view, 0, 0, bad, false), -1) << bad;
    EXPECT_TRUE(releaseDrawable(canvas, bad)) << bad;
  }
  EXPECT_EQ(drawImage(canvas, target.view, 0, 0, d, false), 0);
  // A real release returns false, after which drawing with that handle gives -1.
  EXPECT_FALSE(releaseDrawable(canvas, d));
  EXPECT_EQ(drawImage(canvas, target.view, 0, 0, d, false), -1);
  EXPECT_TRUE(releaseDrawable(canvas, d));  // twice
  // A new drawable reuses the table position but not the old handle.
  const int e = makeScreenDrawable(canvas, 3, 3);
  ASSERT_NE(e, -1);
  EXPECT_NE(e, d);
  EXPECT_EQ(drawImage(canvas, target.view, 0, 0, d, false), -1);
  // Releasing all drawables must also invalidate the newer handle and leave no live image in the
  // drawable table.
  releaseAllDrawables(canvas);
  EXPECT_EQ(drawImage(canvas, target.view, 0, 0, e, false), -1);
  EXPECT_EQ(liveImageCount(canvas.drawables), 0);
}

TEST(Handles, AbsurdSizesAreRefused) {
  Canvas canvas;
  // Zero, negative, over-wide and 16384 × 16384 sizes must be refused by both makeScreenDrawable
  // and newImage.
  for (auto [w, h] :
       {std::pair{0, 5}, {-1, 5}, {5, -7}, {100000, 1}, {16384, 16384}, {INT_MAX, 2}}) {
    EXPECT_EQ(makeScreenDrawable(canvas, w, h), -1) << w << "x" << h;
    EXPECT_EQ(newImage(canvas.images, w, h), -1) << w << "x" << h;
  }
  Image lying = test::solidImage(4, 4, 0);
  lying.width = 40;  // pixels do not match the size
  EXPECT_EQ(addImage(canvas.images, lying), -1);
}

TEST(DrawImage, ClipsAtEveryEdgeAndNeverWritesOutside) {
  struct Case {
    int x, y;
    std::vector<std::pair<int, int>> painted;  // target pixels that take the source
  };
  // A 2 × 2 source on a 3 × 3 target.
  const Case cases[] = {
      {0, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {-1, -1, {{0, 0}}},
      {2, 2, {{2, 2}}},
      {2, -1, {{2, 0}}},
      {-2, 0, {}},
      {3, 0, {}},
      {INT_MIN, INT_MIN, {}},
      {INT_MAX, 1, {}},
  };
  const std::uint32_t red = makePixel(255, 0, 0, 255);
  // Each case uses a fresh canvas and target. The source is opaque red, so with transparency on
  // each pixel ends either red or the black fill. The INT_MIN and INT_MAX positions must clip to
  // nothing, still return 0, and leave the ring intact.
  for (const Case& c : cases) {
    Canvas canvas;
    GuardedTarget target(3, 3, kOpaqueBlack);
    const int d = drawableOf(canvas, test::solidImage(2, 2, red));
    EXPECT_EQ(drawImage(canvas, target.view, c.x, c.y, d, true), 0);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 3; ++x) {
        bool painted = false;
        for (auto [px, py] : c.painted) painted = painted || (px == x && py == y);
        EXPECT_EQ(target.at(x, y), painted ? red : kOpaqueBlack)
            << "draw at " << c.x << "," << c.y << " pixel " << x << "," << y;
      }
    }
    EXPECT_TRUE(target.guardIntact()) << c.x << "," << c.y;
  }
}

TEST(DrawImage, TransparencyAndBlendOpacity) {
  Canvas canvas;
  // The left pixel has alpha 0 and the right alpha 128 over grey 100, so with transparency the
  // left keeps the target and the right gets div255(200 * 128 + 100 * 127) = 150.
  Image source = test::solidImage(2, 1, makePixel(200, 200, 200, 0));
  test::setPixel(source, 1, 0, makePixel(200, 200, 200, 128));
  const int d = drawableOf(canvas, source);
  GuardedTarget target(2, 1, makePixel(100, 100, 100, 255));
  drawImage(canvas, target.view, 0, 0, d, true);
  EXPECT_EQ(target.at(0, 0), makePixel(100, 100, 100, 255));
  EXPECT_EQ(target.at(1, 0), makePixel(150, 150, 150, 255));
  // Opacity 128 with transparency off ignores source alpha, so the alpha-0 pixel now blends at
  // half weight, again giving 150; opacity 999 is then clamped to 255.
  setBlendOpacity(canvas, 128);
  clearTarget(target.view, makePixel(100, 100, 100, 255));
  drawImage(canvas, target.view, 0, 0, d, false);
  EXPECT_EQ(target.at(0, 0), makePixel(150, 150, 150, 255));
  setBlendOpacity(canvas, 999);
  EXPECT_EQ(canvas.blend_opacity, 255);
}

TEST(DrawImagePart, TakesTheSourceRectangleClippedToTheImage) {
  Canvas canvas;
  Image source = test::solidImage(4, 4, 0);
  for (int y = 0; y < 4; ++y) {
    // Each source pixel records its position: red is x * 10 and green is y * 10, so (20, 10) comes
    // from column 2, row 1.
    for (int x = 0; x < 4; ++x) test::setPixel(source, x, y, makePixel(x * 10, y * 10, 0, 255));
  }
  const int d = drawableOf(canvas, source);
  GuardedTarget target(4, 4, kOpaqueBlack);
  // Rectangle (2, 1) of 5 × 2 — only 2 columns exist.
  EXPECT_EQ(drawImagePart(canvas, target.view, 1, 1, d, 2, 1, 5, 2, false), 0);
  EXPECT_EQ(target.at(1, 1), makePixel(20, 10, 0, 255));
  EXPECT_EQ(target.at(2, 2), makePixel(30, 20, 0, 255));
  EXPECT_EQ(target.at(3, 1), kOpaqueBlack);
  EXPECT_EQ(target.at(1, 3), kOpaqueBlack);
  // A rectangle starting left of the image moves the drawing right.
  clearTarget(target.view);
  // Source column -1 is cut off, so only source column 0 is drawn, one pixel to the right at
  // target x 1, and target x 0 stays black.
  drawImagePart(canvas, target.view, 0, 0, d, -1, 0, 2, 1, false);
  EXPECT_EQ(target.at(0, 0), kOpaqueBlack);
  EXPECT_EQ(target.at(1, 0), makePixel(0, 0, 0, 255));
  // Negative sizes and INT_MAX offsets and sizes must still return 0; the guard check at the end
  // covers any writes they make.
  EXPECT_EQ(drawImagePart(canvas, target.view, 0, 0, d, 0, 0, -3, -3, false), 0);
  EXPECT_EQ(drawImagePart(canvas, target.view, 0, 0, d, INT_MAX, INT_MAX, INT_MAX, INT_MAX, false),
            0);
  EXPECT_TRUE(target.guardIntact());
}

TEST(DrawImageStretched, SamplesNearestPixelCentres) {
  Canvas canvas;
  Image source = test::solidImage(4, 1, 0);
  for (int x = 0; x < 4; ++x) test::setPixel(source, x, 0, makePixel(x * 50, 0, 0, 255));
  const int d = drawableOf(canvas, source);
  GuardedTarget target(8, 2, kOpaqueBlack);
  // Down to 2 columns: columns 1 and 3 ((2i + 1) × 4 / 4).
  drawImageStretched(canvas, target.view, 0, 0, 2, 1, d, false);
  EXPECT_EQ(target.at(0, 0), makePixel(50, 0, 0, 255));
  EXPECT_EQ(target.at(1, 0), makePixel(150, 0, 0, 255));
  // Up to 8 columns, 2 rows, partly off the left edge: each column twice.
  clearTarget(target.view);
  // Column i of 8 samples source column (2i + 1) * 4 / 16. Columns i 2 and 3 give 20 / 16 and 28 /
  // 16, both source column 1 (value 50), and land at target x 0 and 1 after the shift of -2.
  drawImageStretched(canvas, target.view, -2, 0, 6, 2, d, false);
  const int expected[] = {50, 50, 100, 100, 150, 150};
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(target.at(x, 1), makePixel(expected[x], 0, 0, 255)) << x;
  }
  // Target column 6 would be i 8, past the right corner, so it stays black.
  EXPECT_EQ(target.at(6, 0), kOpaqueBlack);
  // Empty and reversed rectangles draw nothing; huge ones stay inside.
  clearTarget(target.view);
  // Equal x corners make an empty rectangle; the next call's first corner lies past its second,
  // which makes it reversed.
  EXPECT_EQ(drawImageStretched(canvas, target.view, 5, 0, 5, 2, d, false), 0);
  EXPECT_EQ(drawImageStretched(canvas, target.view, 6, 2, 0, 0, d, false), 0);
  EXPECT_EQ(target.at(3, 1), kOpaqueBlack);
  EXPECT_EQ(drawImageStretched(canvas, target.view, INT_MIN, INT_MIN, INT_MAX, INT_MAX, d, false),
            0);
  EXPECT_TRUE(target.guardIntact());
}

TEST(DrawImageThroughRule, BorderSweepsFromDarkToBright) {
  Canvas canvas;
  const std::uint32_t white = makePixel(255, 255, 255, 255);
  const int d = drawableOf(canvas, test::solidImage(3, 2, white));
  // A 2 × 1 rule: grey 50 and 200; the third column and second row lie beyond it.
  Image rule = *makeImage(2, 1, PixelFormat::kGrey8);
  rule.pixels = {50, 200};
  // The grey image's list entry is wrapped as a blend drawable, the form drawImageThroughRule
  // takes as its rule.
  const int r = makeBlendDrawable(canvas, addImage(canvas.images, rule));
  ASSERT_NE(r, -1);
  struct Case {
    int border, range;
    std::uint32_t at50, at200, beyond;
  };
  const std::uint32_t black = kOpaqueBlack;
  // Over a black target with a white source, each output channel equals the opacity applied, so
  // grey(v) means opacity v.
  const auto grey = [](int v) { return makePixel(v, v, v, 255); };
  const Case cases[] = {
      {0, 64, white, white, white},  // fully drawn everywhere
      {0, 1, white, white, white},
      {255, 64, black, black, black},  // at most opacity 1, 0 below level 255
      // Hard edge at 128: level 200 drawn, level 50 and the outside not.
      {128, 1, black, white, black},
      // Soft edge at 128: 50 * 256 / 65 = 196 → 0; 200 * 256 / 65 = 787 → 255.
      {128, 64, black, white, black},
      // Border 51: 51 * 1264 >> 8 = 251; level 50: 196 + 256 - 251 = 201,
      // level 0: 256 - 251 = 5.
      {51, 64, grey(201), white, grey(5)},
  };
  // Pixels beyond the 2 × 1 rule, column 2 and row 1, must get what grey level 0 would give, which
  // is why beyond matches the level-0 opacity in every case.
  for (const Case& c : cases) {
    GuardedTarget target(3, 2, black);
    EXPECT_EQ(drawImageThroughRule(canvas, target.view, 0, 0, d, r, c.border, c.range, false), 0);
    EXPECT_EQ(target.at(0, 0), c.at50) << c.border << "/" << c.range;
    EXPECT_EQ(target.at(1, 0), c.at200) << c.border << "/" << c.range;
    EXPECT_EQ(target.at(2, 0), c.beyond) << c.border << "/" << c.range;
    EXPECT_EQ(target.at(0, 1), c.beyond) << c.border << "/" << c.range;
    EXPECT_TRUE(target.guardIntact());
  }
}

TEST(DrawImageThroughRule, RefusesMissingOrColourRules) {
  Canvas canvas;
  GuardedTarget target(2, 2, kOpaqueBlack);
  const int d = drawableOf(canvas, test::solidImage(2, 2, makePixel(9, 9, 9, 255)));
  // A missing rule, a colour drawable passed as the rule and a missing source must each return -1
  // and draw nothing.
  EXPECT_EQ(drawImageThroughRule(canvas, target.view, 0, 0, d, -1, 0, 64, false), -1);
  EXPECT_EQ(drawImageThroughRule(canvas, target.view, 0, 0, d, d, 0, 64, false), -1);
  EXPECT_EQ(drawImageThroughRule(canvas, target.view, 0, 0, -1, d, 0, 64, false), -1);
  EXPECT_EQ(target.at(0, 0), kOpaqueBlack);
  // A colour picture made into a rule image reads (b + g + r) / 3.
  const int rule = makeBlendDrawable(
      canvas, addImage(canvas.images, test::solidImage(2, 2, makePixel(30, 60, 91, 0))));
  // Making the rule converts the stored drawable to one grey byte per pixel: (91 + 60 + 30) / 3 =
  // 181 / 3, truncated to 60, even though alpha is 0.
  const Image* grey = findImage(canvas.drawables, rule);
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->format, PixelFormat::kGrey8);
  EXPECT_EQ(grey->pixels[0], 60);
}

TEST(CopyToDrawable, CapturesARectangleOfTheSource) {
  Canvas canvas;
  Image screen = test::solidImage(4, 3, 0);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) test::setPixel(screen, x, y, makePixel(x, y, 7, 17));
  }
  // The source rectangle is given as corners x0, y0, x1, y1: (1, 1) to (4, 3) is exactly the 3 × 2
  // capture, so capture (0, 0) is screen (1, 1).
  const int capture = makeScreenDrawable(canvas, 3, 2);
  ASSERT_EQ(copyToDrawable(canvas, viewOf(screen), 1, 1, 4, 3, capture), 0);
  const Image* k = findImage(canvas.drawables, capture);
  EXPECT_EQ(pixelAt(*k, 0, 0), makePixel(1, 1, 7, 17));  // all four bytes copied
  EXPECT_EQ(pixelAt(*k, 2, 1), makePixel(3, 2, 7, 17));
  // Partly outside the source: the rest of the drawable is left as it was.
  ASSERT_EQ(copyToDrawable(canvas, viewOf(screen), -1, 2, 2, 5, capture), 0);
  EXPECT_EQ(pixelAt(*k, 0, 0), makePixel(1, 1, 7, 17));
  EXPECT_EQ(pixelAt(*k, 1, 0), makePixel(0, 2, 7, 17));
  EXPECT_EQ(pixelAt(*k, 2, 0), makePixel(1, 2, 7, 17));
  EXPECT_EQ(pixelAt(*k, 2, 1), makePixel(3, 2, 7, 17));
  EXPECT_EQ(copyToDrawable(canvas, viewOf(screen), 0, 0, 4, 3, -1), -1);
}

TEST(DrawLayer, VectorKernelsDrawThePlainBytes) {
  // Full draws of every kind, once with each kernel set.
  const Image back = test::randomImage(97, 53, 11);
  const Image picture = test::randomImage(61, 40, 12);
  const Image rule = test::randomGrey(50, 30, 13);
  // Each kernel setting gets a fresh canvas and a fresh copy of the background, then the same draw
  // sequence. Blend opacity 99 applies only to the three draws between the two setBlendOpacity
  // calls.
  auto drawAll = [&](bool plain) {
    Canvas canvas;
    canvas.plain_kernels = plain;
    const int d = drawableOf(canvas, picture);
    const int r = makeBlendDrawable(canvas, addImage(canvas.images, rule));
    Image target = back;
    PixelView view = viewOf(target);
    drawImage(canvas, view, -7, 5, d, true);
    drawImage(canvas, view, 40, -3, d, false);
    setBlendOpacity(canvas, 99);
    drawImage(canvas, view, 13, 21, d, true);
    drawImagePart(canvas, view, 50, 30, d, 5, 5, 33, 17, false);
    drawImageStretched(canvas, view, 3, 2, 90, 51, d, true);
    setBlendOpacity(canvas, 255);
    drawImageThroughRule(canvas, view, 20, 10, d, r, 120, 64, true);
    drawImageThroughRule(canvas, view, 0, 0, d, r, 60, 1, false);
    return target.pixels;
  };
  EXPECT_EQ(drawAll(true), drawAll(false));
}

}  // namespace
}  // namespace velm
