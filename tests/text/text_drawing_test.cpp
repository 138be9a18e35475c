// drawGlyph, drawString and drawStringCentred on the synthetic marker atlas.
#include <gtest/gtest.h>

#include "text/text_renderer.h"
#include "text_test_util.h"

namespace velm {
namespace {

using test::alphaAt;
using test::blankImage;
using test::kTestCell;
using test::markerAtlas;
using test::markerOf;
using test::pixel;

TEST(DrawGlyph, ColourIsMaskedByGreyAndHaloIsAlpha) {
  GlyphAtlas atlas;
  makeAtlas(atlas, kTestCell);
  test::fillCell(atlas, 'A', 0x7F, 0x90);
  FrameBuffer img = blankImage(16, 16);
  drawGlyph(atlas, 'A', 0xC0FFFF, textViewOf(img), 2, 3);
  // Red 0xC0 & 0x7F = 0x40, green and blue 0xFF & 0x7F = 0x7F.
  EXPECT_EQ(pixel(img, 2, 3), 0x90407F7Fu);
  EXPECT_EQ(pixel(img, 9, 10), 0x90407F7Fu);
  EXPECT_EQ(pixel(img, 10, 10), 0u);  // outside the cell
  EXPECT_EQ(pixel(img, 1, 3), 0u);
}

TEST(DrawGlyph, WritesInsteadOfBlending) {
  GlyphAtlas atlas;
  makeAtlas(atlas, kTestCell);
  test::fillCell(atlas, 'B', 0xFF, 0xFF);
  FrameBuffer img = blankImage(16, 16, 0xEE);
  // 'C' has an empty (all zero) cell: it overwrites with transparent black.
  drawGlyph(atlas, 'C', 0xFFFFFF, textViewOf(img), 0, 0);
  EXPECT_EQ(pixel(img, 0, 0), 0u);
  EXPECT_EQ(pixel(img, 7, 7), 0u);
  EXPECT_EQ(pixel(img, 8, 8), 0xEEEEEEEEu);
  drawGlyph(atlas, 'B', 0x123456, textViewOf(img), 8, 8);
  EXPECT_EQ(pixel(img, 15, 15), 0xFF123456u);
}

TEST(DrawGlyph, CodesThatDrawNothingLeaveTheImage) {
  const GlyphAtlas atlas = markerAtlas();
  for (unsigned code : {0u, 10u, 31u, 224u, 0xFFu, 0x8120u, 0x81FDu, 0xA040u, 0xF040u, 0xFFFFu}) {
    SCOPED_TRACE(code);
    FrameBuffer img = blankImage(16, 16, 0x33);
    drawGlyph(atlas, code, 0xFFFFFF, textViewOf(img), 0, 0);
    EXPECT_EQ(img.pixels, blankImage(16, 16, 0x33).pixels);
  }
}

TEST(DrawGlyph, ClipsAtEveryEdge) {
  const GlyphAtlas atlas = markerAtlas();
  struct Case {
    int x, y;
    int inside;  // pixels of the 16 x 16 image the cell covers
  };
  const Case cases[] = {{-4, -4, 16}, {12, 12, 16}, {-8, 0, 0},          {16, 0, 0},
                        {0, -100, 0}, {14, -6, 4},  {-2147483647, 5, 0}, {5, 2147483600, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    FrameBuffer img = blankImage(16, 16);
    drawGlyph(atlas, 'A', 0xFFFFFF, textViewOf(img), c.x, c.y);
    int covered = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) covered += alphaAt(img, x, y) == markerOf('A');
    }
    EXPECT_EQ(covered, c.inside);
  }
  FrameBuffer broken;  // a picture whose pixel vector is too small takes nothing
  broken.width = 100;
  broken.height = 100;
  drawGlyph(atlas, 'A', 0xFFFFFF, textViewOf(broken), 0, 0);
  GlyphAtlas empty;  // nor does an atlas that was never made
  FrameBuffer img = blankImage(8, 8, 0x44);
  drawGlyph(empty, 'A', 0xFFFFFF, textViewOf(img), 0, 0);
  EXPECT_EQ(pixel(img, 0, 0), 0x44444444u);
}

// Cells are 8 wide and cw is 16, so half-width columns tile without overlap
// and each character's marker shows where it was drawn.
TEST(DrawString, AdvancesByColumnsAndStopsAtTheEdge) {
  const GlyphAtlas atlas = markerAtlas();
  const std::string text =
      "A\x82\xa0"
      "BC";  // A あ B C
  struct Case {
    int width;
    bool c_drawn;
  };
  for (const Case& c : {Case{40, false}, Case{48, true}}) {
    SCOPED_TRACE(c.width);
    FrameBuffer img = blankImage(c.width, 8);
    drawString(atlas, text, textViewOf(img), 0, 0, 0xFFFFFF, 16);
    EXPECT_EQ(alphaAt(img, 0, 0), markerOf('A'));
    EXPECT_EQ(alphaAt(img, 8, 0), markerOf(0x82A0));
    EXPECT_EQ(alphaAt(img, 24, 0), markerOf('B'));
    if (c.width > 32) {
      EXPECT_EQ(alphaAt(img, 32, 0), c.c_drawn ? markerOf('C') : 0);
    }
  }
  // A lead byte at the very end is one byte of its own.
  FrameBuffer img = blankImage(64, 8);
  drawString(atlas, std::string("Z\x82", 2), textViewOf(img), 8, 0, 0xFFFFFF, 16);
  EXPECT_EQ(alphaAt(img, 8, 0), markerOf('Z'));
  EXPECT_EQ(alphaAt(img, 16, 0), 0);
}

TEST(DrawString, CentredOrNothingWhenTooWide) {
  const GlyphAtlas atlas = markerAtlas();
  FrameBuffer img = blankImage(40, 8);
  drawStringCentred(atlas, "AB", textViewOf(img), 0, 0xFFFFFF, 16);
  // 2 bytes * 16 / 2 = 16 wide: x = (40 - 16) / 2 = 12.
  EXPECT_EQ(alphaAt(img, 12, 0), markerOf('A'));
  EXPECT_EQ(alphaAt(img, 20, 0), markerOf('B'));
  EXPECT_EQ(alphaAt(img, 11, 0), 0);

  FrameBuffer wide = blankImage(40, 8);
  drawStringCentred(atlas, "ABCDEF", textViewOf(wide), 0, 0xFFFFFF, 16);  // 48 > 40
  EXPECT_EQ(wide.pixels, blankImage(40, 8).pixels);

  // Exactly as wide as the image: drawn from x 0, and the walk stops once a
  // full-width character would no longer fit (after C, at 16 + 8 + 16 = 40).
  FrameBuffer exact = blankImage(40, 8);
  drawStringCentred(atlas, "ABCDE", textViewOf(exact), 0, 0xFFFFFF, 16);
  EXPECT_EQ(alphaAt(exact, 0, 0), markerOf('A'));
  EXPECT_EQ(alphaAt(exact, 16, 0), markerOf('C'));
  EXPECT_EQ(alphaAt(exact, 24, 0), 0);
}

// A glyph may reach past its advance into the next character's cell (a
// full-width kanji at a large size): the next cell's empty margin must not
// erase it, in plain and centred strings alike.
TEST(DrawString, ACellsEmptyMarginKeepsTheInkOfTheCharacterBefore) {
  GlyphAtlas atlas;
  makeAtlas(atlas, kTestCell);
  // 'R': ink and halo in the right half of its cell only.
  const std::size_t plane = static_cast<std::size_t>(kTestCell) * kTestCell;
  std::uint8_t* cell = atlas.data.data() + 2 * plane * glyphCellIndex('R');
  for (int i = 0; i < kTestCell; ++i) {
    for (int j = kTestCell / 2; j < kTestCell; ++j) {
      cell[i * kTestCell + j] = 0xFF;
      cell[plane + i * kTestCell + j] = 0x80;
    }
  }
  // Half-width characters advance 4 pixels at cw 8: the second cell starts
  // where the first one's ink lies.
  FrameBuffer plain = blankImage(16, 8);
  drawString(atlas, "RR", textViewOf(plain), 0, 0, 0xFFFFFF, 8);
  FrameBuffer centred = blankImage(24, 8);
  drawStringCentred(atlas, "RR", textViewOf(centred), 0, 0xFFFFFF, 8);  // from x 8
  for (int x = 4; x < 12; ++x) {
    EXPECT_EQ(pixel(plain, x, 3), 0x80FFFFFFu) << x;
    EXPECT_EQ(pixel(centred, x + 8, 3), 0x80FFFFFFu) << x;
  }
  // Left of the ink and right of the last cell nothing shows.
  EXPECT_EQ(pixel(plain, 3, 3), 0u);
  EXPECT_EQ(pixel(plain, 12, 3), 0u);
}

}  // namespace
}  // namespace velm
