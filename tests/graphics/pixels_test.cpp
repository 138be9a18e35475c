/*
 * Tests the pixel routines on packed 32-bit images: alpha compositing, rectangle copies, fills and
 * frames, building a plate from a nine-cell parts picture, and tinting. Each test builds small
 * images with the test helpers, runs one routine, and reads pixels back with pixelAt, so every
 * expected value is worked out byte by byte. The clipping cases pass INT_MIN and INT_MAX corners
 * and offsets to check that nothing is written outside the destination and that no position
 * arithmetic overflows.
 */
#include "graphics/pixels.h"

#include <gtest/gtest.h>

#include <climits>

#include "test_images.h"

namespace velm {
namespace {

// Every case runs with `plain` both true and false, so both paths are held to the same bytes. The
// destination alpha (77, 0, 255) comes through unchanged in every case; only the colour channels
// are blended.
TEST(AlphaComposite, ExactBytesAndKeptAlpha) {
  struct Case {
    const char* what;
    std::uint32_t src, dst, expected;
  };
  const Case cases[] = {
      // Alpha 0 darkens the destination one step: 255 × 255 >> 8 = 254.
      {"alpha 0", makePixel(9, 9, 9, 0), makePixel(255, 100, 0, 77), makePixel(254, 99, 0, 77)},
      // Alpha 255 gives src × 255 >> 8.
      {"alpha 255", makePixel(255, 128, 1, 255), makePixel(0, 0, 0, 0), makePixel(254, 127, 0, 0)},
      // (127 × 200 + 128 × 100) >> 8 = 149.
      {"alpha 128", makePixel(100, 100, 100, 128), makePixel(200, 200, 200, 255),
       makePixel(149, 149, 149, 255)},
  };
  for (const Case& c : cases) {
    for (bool plain : {true, false}) {
      Image dst = test::solidImage(5, 1, c.dst);
      const Image src = test::solidImage(5, 1, c.src);
      alphaComposite(viewOf(dst), 0, 0, viewOf(src), plain);
      for (int x = 0; x < 5; ++x)
        EXPECT_EQ(pixelAt(dst, x, 0), c.expected) << c.what << " " << plain;
    }
  }
}

TEST(AlphaComposite, NegativeOffsetsSkipSourceColumnsAndRows) {
  Image src = test::solidImage(20, 3, 0);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 20; ++x) test::setPixel(src, x, y, makePixel(x * 10, y * 50, 0, 255));
  }
  Image dst = test::solidImage(12, 2, makePixel(0, 0, 0, 9));
  // An offset of (-10, -1) means destination (0, 0) reads source (10, 1), and the 20-wide source
  // ends at destination column 9.
  alphaComposite(viewOf(dst), -10, -1, viewOf(src));
  // Destination column 0 shows source column 10 (the eleventh), row 0 shows row 1.
  EXPECT_EQ(pixelAt(dst, 0, 0), makePixel(100 * 255 >> 8, 50 * 255 >> 8, 0, 9));
  // Destination (9, 1) reads source (19, 2), which holds red 190 and green 100. At alpha 255 each
  // channel becomes value × 255 >> 8, so 189 and 99.
  EXPECT_EQ(pixelAt(dst, 9, 1), makePixel(190 * 255 >> 8, 100 * 255 >> 8, 0, 9));
  // The source ends at destination column 9; columns 10 and 11 are untouched.
  EXPECT_EQ(pixelAt(dst, 10, 0), makePixel(0, 0, 0, 9));
}

TEST(AlphaComposite, ClipsToTheDestinationRowsItWrites) {
  // A source hanging over the right edge must not spill into the next row.
  Image dst = test::solidImage(4, 2, makePixel(0, 0, 0, 255));
  const Image src = test::solidImage(3, 1, makePixel(255, 255, 255, 255));
  // The 3-wide source at x 2 covers only columns 2 and 3 of the 4-wide row. Its third pixel would
  // land at row 1, column 0 in the flat buffer, which the next check rules out.
  alphaComposite(viewOf(dst), 2, 0, viewOf(src));
  EXPECT_EQ(pixelAt(dst, 3, 0), makePixel(254, 254, 254, 255));
  EXPECT_EQ(pixelAt(dst, 0, 1), makePixel(0, 0, 0, 255));
  alphaComposite(viewOf(dst), -10, 0, viewOf(src));
  // These extreme offsets must clip to nothing, so (0, 0) keeps its black from before.
  alphaComposite(viewOf(dst), INT_MIN, INT_MAX, viewOf(src));
  EXPECT_EQ(pixelAt(dst, 0, 0), makePixel(0, 0, 0, 255));
}

// A handle of -1 for either image makes the call do nothing. The valid pair places the 2 × 2
// source at (1, 1), so only that pixel is written: blue 200 × 255 >> 8 = 199.
TEST(AlphaComposite, HandleFormAndInvalidHandles) {
  Canvas canvas;
  const int dst = addImage(canvas.images, test::solidImage(2, 2, makePixel(200, 0, 0, 255)));
  const int src = addImage(canvas.images, test::solidImage(2, 2, makePixel(0, 0, 200, 255)));
  alphaComposite(canvas, dst, 0, 0, -1);
  alphaComposite(canvas, -1, 0, 0, src);
  EXPECT_EQ(pixelAt(*findImage(canvas.images, dst), 0, 0), makePixel(200, 0, 0, 255));
  alphaComposite(canvas, dst, 1, 1, src);
  EXPECT_EQ(pixelAt(*findImage(canvas.images, dst), 1, 1), makePixel(0, 0, 199, 255));
}

TEST(AlphaComposite, VectorKernelGivesThePlainBytes) {
  const Image src = test::randomImage(203, 31, 21);
  const Image back = test::randomImage(150, 40, 22);
  // The offsets include negative ones, and (100, 20) hangs the 203 × 31 source past both the right
  // and the bottom edge of the 150 × 40 background. The two paths must agree byte for byte at
  // every position.
  for (auto [x, y] : {std::pair{0, 0}, {-13, 5}, {7, -3}, {100, 20}}) {
    Image a = back;
    Image b = back;
    alphaComposite(viewOf(a), x, y, viewOf(src), true);
    alphaComposite(viewOf(b), x, y, viewOf(src), false);
    EXPECT_EQ(a.pixels, b.pixels) << x << "," << y;
  }
}

TEST(CopyRoutines, CopyRectTakesColumnsLeftToRightMinusOne) {
  Image src = test::solidImage(4, 4, 0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) test::setPixel(src, x, y, makePixel(x, y, 1, 5));
  }
  Image dst = test::solidImage(3, 3, makePixel(9, 9, 9, 9));
  // Rows 1 … 2, columns 2 … 3 to (1, 1): the third column would fall outside.
  copyRect(viewOf(dst), 1, 1, viewOf(src), 1, 2, 3, 5);
  // Destination (1, 1) holds source (2, 1) and destination (2, 2) holds source (3, 2), so every
  // copied pixel sits at source position destination + (1, 0).
  EXPECT_EQ(pixelAt(dst, 1, 1), makePixel(2, 1, 1, 5));
  EXPECT_EQ(pixelAt(dst, 2, 2), makePixel(3, 2, 1, 5));
  EXPECT_EQ(pixelAt(dst, 0, 1), makePixel(9, 9, 9, 9));
  EXPECT_EQ(pixelAt(dst, 1, 0), makePixel(9, 9, 9, 9));
  // Reversed or absurd rectangles copy nothing.
  Image before = dst;
  copyRect(viewOf(dst), 0, 0, viewOf(src), 3, 3, 1, 1);
  copyRect(viewOf(dst), 0, 0, viewOf(src), INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  // (a rectangle starting left of the source moves the copy right, here out of sight)
  EXPECT_EQ(dst.pixels, before.pixels);
  // copyImage: the whole source, alpha included, clipped.
  Image whole = test::solidImage(3, 3, 0);
  // Placing at (-1, -2) makes destination (0, 0) read source (1, 2) and destination (2, 1) read
  // source (3, 3). Destination (2, 2) would need source row 4, past the 4-row source, so it stays
  // 0.
  copyImage(viewOf(whole), -1, -2, viewOf(src));
  EXPECT_EQ(pixelAt(whole, 0, 0), makePixel(1, 2, 1, 5));
  EXPECT_EQ(pixelAt(whole, 2, 1), makePixel(3, 3, 1, 5));
  EXPECT_EQ(pixelAt(whole, 2, 2), 0u);
}

// The cases show that both routines treat (x1, y1)–(x2, y2) as half-open, accept corners in either
// order, and clip. A frame draws a one-pixel border of the same box, so a two-row frame is solid.
// In "frame clipped" the top row (-1) and the right column (8) lie off the picture, leaving only
// the left and bottom sides; "frame huge" has all four sides outside and draws nothing.
TEST(FillAndFrame, CoverTheRightPixels) {
  struct Case {
    const char* what;
    bool frame;
    int x1, y1, x2, y2;
    const char* rows;  // 5 × 4 picture, '#' = written
  };
  const Case cases[] = {
      {"fill", false, 1, 1, 4, 3, ".....|.###.|.###.|....."},
      {"fill with reversed corners", false, 4, 3, 1, 1, ".....|.###.|.###.|....."},
      {"fill clipped", false, -5, -5, 2, 1, "##...|.....|.....|....."},
      {"fill empty", false, 2, 2, 2, 4, ".....|.....|.....|....."},
      {"frame", true, 0, 0, 5, 4, "#####|#...#|#...#|#####"},
      {"frame of two rows", true, 1, 1, 4, 3, ".....|.###.|.###.|....."},
      {"frame one pixel", true, 2, 2, 3, 3, ".....|.....|..#..|....."},
      {"frame clipped", true, 2, -1, 9, 3, "..#..|..#..|..###|....."},
      {"frame huge", true, INT_MIN, INT_MIN, INT_MAX, INT_MAX, ".....|.....|.....|....."},
  };
  // The ink has alpha 4, yet each covered pixel must equal it exactly over the zero background, so
  // fill and frame write the value rather than blend it.
  const std::uint32_t ink = makePixel(1, 2, 3, 4);
  for (const Case& c : cases) {
    Image image = test::solidImage(5, 4, 0);
    if (c.frame) {
      frameRect(viewOf(image), c.x1, c.y1, c.x2, c.y2, ink);
    } else {
      fillRect(viewOf(image), c.x1, c.y1, c.x2, c.y2, ink);
    }
    std::string rows;
    for (int y = 0; y < 4; ++y) {
      if (y > 0) rows += '|';
      for (int x = 0; x < 5; ++x) rows += pixelAt(image, x, y) == ink ? '#' : '.';
    }
    EXPECT_EQ(rows, c.rows) << c.what;
  }
}

// A parts picture whose nine cells each hold one colour, cell (i, j) = (i, j, 0).
Image partsPicture(int size) {
  Image parts = test::solidImage(size, size, 0);
  // With size 24 the cells are 8 pixels. Red and green are the cell indices plus one and alpha is
  // 255, so no cell pixel equals the transparent black 0 that the plate tests treat as unwritten.
  const int cell = size / 3;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x)
      test::setPixel(parts, x, y, makePixel(x / cell + 1, y / cell + 1, 0, 255));
  }
  return parts;
}

std::uint32_t cellColour(int i, int j) { return makePixel(i + 1, j + 1, 0, 255); }

TEST(BuildPlate, TwentyFourPixelPartsCoverThePlate) {
  const Image parts = partsPicture(24);
  std::optional<Image> plate = buildPlate(500, 40, viewOf(parts));
  ASSERT_TRUE(plate);
  ASSERT_EQ(plate->width, 500);
  ASSERT_EQ(plate->height, 40);
  EXPECT_EQ(pixelAt(*plate, 0, 0), cellColour(0, 0));
  EXPECT_EQ(pixelAt(*plate, 499, 0), cellColour(2, 0));
  EXPECT_EQ(pixelAt(*plate, 0, 39), cellColour(0, 2));
  EXPECT_EQ(pixelAt(*plate, 499, 39), cellColour(2, 2));
  EXPECT_EQ(pixelAt(*plate, 250, 3), cellColour(1, 0));
  EXPECT_EQ(pixelAt(*plate, 250, 36), cellColour(1, 2));
  EXPECT_EQ(pixelAt(*plate, 2, 20), cellColour(0, 1));
  EXPECT_EQ(pixelAt(*plate, 497, 20), cellColour(2, 1));
  // The 8 × 8 block at (8, 8) is the centre cell: no pixel is left unwritten.
  for (int y = 0; y < 40; ++y) {
    // The top byte is the alpha, and every cell pixel has alpha 255, so a nonzero top byte means
    // the plate wrote that pixel.
    for (int x = 0; x < 500; ++x) ASSERT_NE(pixelAt(*plate, x, y) >> 24, 0u) << x << "," << y;
  }
  EXPECT_EQ(pixelAt(*plate, 250, 20), cellColour(1, 1));
}

TEST(BuildPlate, LargerPartsLeaveGapsBetweenInsideTiles) {
  // Cells of 16: the inside tiles are 8 × 8 at steps of 16.
  const Image parts = partsPicture(48);
  std::optional<Image> plate = buildPlate(64, 64, viewOf(parts));
  ASSERT_TRUE(plate);
  EXPECT_EQ(pixelAt(*plate, 16, 16), cellColour(0, 0));  // block at (8, 8) lies in cell (0, 0)
  EXPECT_EQ(pixelAt(*plate, 23, 23), cellColour(0, 0));
  // The inside tiles are 8 wide at steps of 16, so (24, 16) falls between them and keeps the
  // plate's zero start.
  EXPECT_EQ(pixelAt(*plate, 24, 16), 0u);  // the gap stays transparent black
  EXPECT_EQ(pixelAt(*plate, 20, 30), 0u);
  EXPECT_EQ(pixelAt(*plate, 63, 63), cellColour(2, 2));
}

TEST(BuildPlate, BadSizesAndTinyParts) {
  const Image parts = partsPicture(24);
  // A width of zero, a negative height, and a 100000 × 100000 plate all yield no image.
  EXPECT_FALSE(buildPlate(0, 10, viewOf(parts)));
  EXPECT_FALSE(buildPlate(10, -1, viewOf(parts)));
  EXPECT_FALSE(buildPlate(100000, 100000, viewOf(parts)));
  // Smaller than the parts' corners, and parts too small to have cells.
  std::optional<Image> small = buildPlate(5, 5, viewOf(parts));
  ASSERT_TRUE(small);
  EXPECT_EQ(pixelAt(*small, 4, 4), cellColour(2, 2));
  // Two pixels divided into three cells gives a cell size of 0, so the parts have no cells and the
  // plate stays blank.
  const Image tiny = test::solidImage(2, 2, makePixel(1, 1, 1, 255));
  std::optional<Image> blank = buildPlate(30, 30, viewOf(tiny));
  ASSERT_TRUE(blank);
  EXPECT_EQ(pixelAt(*blank, 15, 15), 0u);
  Canvas canvas;
  // The canvas form still builds a blank plate when the parts handle is -1, but a negative width
  // returns -1.
  const int plate = buildPlate(canvas, 20, 20, -1);
  ASSERT_NE(plate, -1);
  EXPECT_EQ(pixelAt(*findImage(canvas.images, plate), 0, 0), 0u);
  EXPECT_EQ(buildPlate(canvas, -20, 20, -1), -1);
}

// Each channel becomes the grey average scaled by the matching tint byte, as value × tint >> 8,
// and the alpha is left as it was.
TEST(TintImage, MonochromeOfTheTintColourAlphaKept) {
  Image image = test::solidImage(1, 1, makePixel(90, 60, 30, 77));
  tintImage(image, 0x00FF8000);  // red 255, green 128, blue 0
  // g = (30 + 60 + 90) / 3 = 60: blue 0, green 60 × 128 >> 8 = 30, red 60 × 255 >> 8 = 59.
  EXPECT_EQ(pixelAt(image, 0, 0), makePixel(59, 30, 0, 77));
}

}  // namespace
}  // namespace velm
