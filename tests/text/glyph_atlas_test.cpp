// Atlas cell numbering, the halo filter and the building of one cell, on
// synthetic glyphs (no font needed).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "text/text_renderer.h"

namespace velm {
namespace {

TEST(GlyphCells, NumberingFollowsTheCodeRanges) {
  struct Case {
    unsigned code;
    int cell;
    bool rendered;
  };
  const Case cases[] = {
      {31, -1, false},
      {32, 0, true},
      {126, 94, true},
      {127, 95, false},
      {0x80, 96, false},
      {160, 128, false},
      {161, 129, true},
      {0xB1, 145, true},  // ｱ
      {223, 191, true},
      {224, -1, false},
      {0x8140, 192, true},
      {0x817E, 192 + 0x3E, true},
      {0x817F, 192 + 0x3F, false},
      {0x81FC, 192 + 188, true},
      {0x81FD, -1, false},
      {0x8120, -1, false},
      {0x8240, 192 + 189, true},
      {0x9FFC, 192 + 30 * 189 + 188, true},
      {0xA040, -1, false},
      {0xE040, 192 + 31 * 189, true},
      {0xEFFC, 192 + 46 * 189 + 188, true},
      {0xF040, -1, false},
      {0x10041, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(glyphCellIndex(c.code), c.cell);
    EXPECT_EQ(isRenderedCode(c.code), c.rendered);
  }
  EXPECT_LT(glyphCellIndex(0xEFFC), kGlyphCells);
}

TEST(GlyphCells, AtlasIsZeroFilledWithTwoPlanesPerCell) {
  GlyphAtlas atlas;
  makeAtlas(atlas, 40);
  EXPECT_EQ(atlas.cell, 40);
  ASSERT_EQ(atlas.data.size(), 2u * 40 * 40 * 9264);
  for (std::size_t i = 0; i < atlas.data.size(); i += 4099) ASSERT_EQ(atlas.data[i], 0);
  makeAtlas(atlas, 1 << 20);  // a silly configured size is clamped, not allocated
  EXPECT_EQ(atlas.cell, kMaxGlyphCell);
}

// One pass on a plane with a single bright pixel, worked out by hand:
// centre 2 * 255 = 510, edge neighbours 255, corners 255 / 2 = 127.
TEST(HaloFilter, SinglePixelByHand) {
  const int n = 20;
  std::vector<std::uint8_t> src(n * n, 0);
  src[10 * n + 10] = 255;
  struct Case {
    int weight;
    int centre, edge, corner;
  };
  // 512: 510 * 512 >> 11 = 127, 255 * 512 >> 11 = 63, 127 * 512 >> 11 = 31.
  // 384: 510 * 384 >> 11 = 95, 255 * 384 >> 11 = 47, 127 * 384 >> 11 = 23.
  for (const Case& c : {Case{512, 127, 63, 31}, Case{384, 95, 47, 23}}) {
    SCOPED_TRACE(c.weight);
    std::vector<std::uint8_t> dst(n * n, 0xAA);
    haloFilterPass(src.data(), dst.data(), n, c.weight);
    EXPECT_EQ(dst[10 * n + 10], c.centre);
    EXPECT_EQ(dst[9 * n + 10], c.edge);
    EXPECT_EQ(dst[10 * n + 11], c.edge);
    EXPECT_EQ(dst[9 * n + 9], c.corner);
    EXPECT_EQ(dst[11 * n + 11], c.corner);
    EXPECT_EQ(dst[12 * n + 10], 0);
    // The border of the target is left as it was.
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(dst[k], 0xAA);
      EXPECT_EQ(dst[(n - 1) * n + k], 0xAA);
      EXPECT_EQ(dst[k * n], 0xAA);
      EXPECT_EQ(dst[k * n + n - 1], 0xAA);
    }
  }
}

TEST(HaloFilter, SaturatesAt255) {
  const int n = 18;
  std::vector<std::uint8_t> src(n * n, 255), dst(n * n, 0);
  // S = 4 * 127 + 4 * 255 + 510 = 2038: both weights pass 0x80000.
  for (int w : {512, 384}) {
    haloFilterPass(src.data(), dst.data(), n, w);
    EXPECT_EQ(dst[5 * n + 5], 255);
  }
  // Below the threshold the shifted product is kept as it is.
  std::vector<std::uint8_t> one(n * n, 0);
  one[5 * n + 5] = 255;  // centre 510
  one[4 * n + 5] = 255;
  one[6 * n + 5] = 255;
  one[5 * n + 4] = 35;  // S = 255 + 35 + 510 + 255 = 1055 at (5, 5): 197
  haloFilterPass(one.data(), dst.data(), n, 384);
  EXPECT_EQ(dst[5 * n + 5], (1055 * 384) >> 11);
}

// The vectorised pass must give exactly what the formula gives, for every
// plane size (chunk tails), for the two weights the halo uses and for a weight
// the vector path does not take.
TEST(HaloFilter, VectorisedPassMatchesReference) {
  std::mt19937 rng(7);
  for (int n : {3, 5, 17, 18, 19, 33, 40, 41, 56}) {
    for (int w : {512, 384, 300, 2048}) {
      for (int density : {0, 1, 3}) {
        SCOPED_TRACE(testing::Message() << "n " << n << " w " << w << " density " << density);
        std::vector<std::uint8_t> src(n * n);
        for (auto& b : src) {
          const unsigned r = rng();
          b = density == 0 ? static_cast<std::uint8_t>(r)
                           : (r % 4 < static_cast<unsigned>(density) ? 255 : 0);
        }
        std::vector<std::uint8_t> fast(n * n, 0x5C), ref(n * n, 0x5C);
        haloFilterPass(src.data(), fast.data(), n, w);
        haloFilterPassReference(src.data(), ref.data(), n, w);
        ASSERT_EQ(fast, ref);
      }
    }
  }
}

// The full halo pipeline written out plainly, for comparison.
void referenceCell(const GlyphBitmap& g, int f, std::vector<std::uint8_t>& glyph,
                   std::vector<std::uint8_t>& halo) {
  glyph.assign(f * f, 0);
  halo.assign(f * f, 0);
  std::vector<std::uint8_t> scratch(f * f, 0);
  for (int i = 0; i < g.height; ++i) {
    for (int j = 0; j < g.width; ++j) {
      const int row = i + g.ascent - g.origin_y + 2;
      const int col = g.origin_x + j;
      if (row < 0 || row >= f || col < 0 || col >= f) continue;
      const int v = g.grey[i * g.pitch + j];
      glyph[row * f + col] = v == 0 ? 0 : v < 64 ? 4 * v : 255;
    }
  }
  haloFilterPassReference(glyph.data(), scratch.data(), f, 512);
  haloFilterPassReference(scratch.data(), halo.data(), f, 384);
  haloFilterPassReference(halo.data(), scratch.data(), f, 384);
  haloFilterPassReference(scratch.data(), halo.data(), f, 384);
}

GlyphBitmap syntheticGlyph(int w, int h, int ox, int oy, int ascent, unsigned seed) {
  GlyphBitmap g;
  g.width = w;
  g.height = h;
  g.pitch = (w + 3) & ~3;
  g.origin_x = ox;
  g.origin_y = oy;
  g.ascent = ascent;
  g.grey.assign(g.pitch * h, 0);
  std::mt19937 rng(seed);
  for (int i = 0; i < h; ++i) {
    for (int j = 0; j < w; ++j) g.grey[i * g.pitch + j] = static_cast<std::uint8_t>(rng() % 65);
  }
  return g;
}

TEST(GlyphCell, PlacementAndGreyLevels) {
  const int f = 24;
  GlyphBitmap g = syntheticGlyph(3, 1, 5, 18, 20, 1);
  g.grey = {0, 1, 63, 0};  // one row: 0, 1, 63 (pitch 4)
  g.width = 3;
  GlyphBitmap full = g;
  full.grey = {64, 32, 0, 0};
  std::vector<std::uint8_t> cell(2 * f * f, 0x77), scratch(f * f, 0x33);
  // Row = 0 + ascent 20 - origin 18 + 2 = 4; columns from origin_x 5.
  buildGlyphCell(g, f, cell.data(), scratch.data());
  EXPECT_EQ(cell[4 * f + 5], 0);
  EXPECT_EQ(cell[4 * f + 6], 4);
  EXPECT_EQ(cell[4 * f + 7], 252);
  EXPECT_EQ(cell[3 * f + 6], 0);  // the old contents are cleared
  buildGlyphCell(full, f, cell.data(), scratch.data());
  EXPECT_EQ(cell[4 * f + 5], 255);
  EXPECT_EQ(cell[4 * f + 6], 128);
  EXPECT_GT(cell[f * f + 4 * f + 5], 0);  // the halo covers the glyph ...
  EXPECT_GT(cell[f * f + 6 * f + 5], 0);  // ... and spreads two rows below it
}

TEST(GlyphCell, MatchesPlainPipeline) {
  struct Case {
    const char* what;
    int f, w, h, ox, oy, ascent;
  };
  const Case cases[] = {
      {"inside", 40, 20, 24, 3, 26, 28},
      {"near the top edge", 40, 10, 10, 1, 30, 28},
      {"cut at the right and bottom", 24, 30, 30, 4, 10, 20},
      {"negative origin", 32, 12, 12, -3, 40, 28},
      {"tiny cell", 3, 4, 4, 0, 1, 1},
      {"all outside", 20, 5, 5, 30, 2, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GlyphBitmap g = syntheticGlyph(c.w, c.h, c.ox, c.oy, c.ascent, c.f * 31 + c.w);
    std::vector<std::uint8_t> cell(2 * c.f * c.f, 0x11), scratch(c.f * c.f, 0x22);
    buildGlyphCell(g, c.f, cell.data(), scratch.data());
    std::vector<std::uint8_t> glyph, halo;
    referenceCell(g, c.f, glyph, halo);
    EXPECT_EQ(std::vector<std::uint8_t>(cell.begin(), cell.begin() + c.f * c.f), glyph);
    EXPECT_EQ(std::vector<std::uint8_t>(cell.begin() + c.f * c.f, cell.end()), halo);
  }
}

TEST(GlyphCell, EmptyOrMalformedBitmapLeavesZeroCell) {
  const int f = 20;
  GlyphBitmap empty;
  GlyphBitmap short_data = syntheticGlyph(8, 8, 2, 10, 12, 3);
  short_data.grey.resize(10);  // fewer bytes than pitch * height
  for (const GlyphBitmap* g : {&empty, &short_data}) {
    std::vector<std::uint8_t> cell(2 * f * f, 0x99), scratch(f * f);
    buildGlyphCell(*g, f, cell.data(), scratch.data());
    EXPECT_EQ(cell, std::vector<std::uint8_t>(2 * f * f, 0));
  }
}

}  // namespace
}  // namespace velm
