// Drawing atlas cells into 32-bit images: one character, a line and a centred
// line.
#include <algorithm>

#include "platform/cp932.h"
#include "text/text_renderer.h"

namespace velm {

// Returns an empty view (data null) when the size is not positive or the pixel vector holds fewer
// than width * height * 4 bytes; drawGlyph then draws nothing. Rows are packed, so the stride is
// width * 4.
TextImageView textViewOf(FrameBuffer& image) {
  TextImageView v;
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 4) {
    return v;
  }
  v.data = image.pixels.data();
  v.width = image.width;
  v.height = image.height;
  v.stride = image.width * 4;
  return v;
}

// The length is reported even when i is past the end, where the code is 0. Two bytes form lead *
// 256 + trail: bytes 0x82 0xA0 give 0x82A0.
unsigned characterCode(std::string_view text, std::size_t i, std::size_t* length) {
  const std::size_t len = charLength(text, i);
  if (length) *length = len;
  if (i >= text.size()) return 0;
  const unsigned first = static_cast<unsigned char>(text[i]);
  if (len == 2) return first << 8 | static_cast<unsigned char>(text[i + 1]);
  return first;
}

void drawGlyph(const GlyphAtlas& atlas, unsigned code, std::uint32_t colour, TextImageView image,
               int x, int y, GlyphWrite write) {
  // Single bytes 224-255 fail the double-byte range test below and return. Other codes rely on
  // glyphCellIndex returning -1.
  if (code < 32) return;
  if (code > 223) {
    const unsigned trail = code & 0xFF;
    const bool in_range = (code >= 0x8140 && code <= 0x9FFF) || (code >= 0xE040 && code <= 0xEFFF);
    if (!in_range || trail < 0x40 || trail > 0xFC) return;
  }
  const int index = glyphCellIndex(code);
  const int f = atlas.cell;
  if (index < 0 || f <= 0 || !image.data) return;
  const std::size_t plane = static_cast<std::size_t>(f) * f;
  // The atlas must hold all 9264 cells. An atlas left empty by makeAtlas fails this test and draws
  // nothing.
  if (atlas.data.size() < 2 * plane * kGlyphCells) return;
  const std::uint8_t* glyph = atlas.data.data() + 2 * plane * index;
  const std::uint8_t* halo = glyph + plane;

  // The part of the cell that lies inside the image.
  const long i0_long = y < 0 ? -static_cast<long>(y) : 0;
  const long j0_long = x < 0 ? -static_cast<long>(x) : 0;
  // The bounds are computed in long so that height - y cannot overflow. Example: cell 32 at x = -5
  // in an image 100 wide gives j0 = 5 and j1 = 32, so cell columns 5..31 land on image columns
  // 0..26.
  const long i1_long = std::min<long>(f, static_cast<long>(image.height) - y);
  const long j1_long = std::min<long>(f, static_cast<long>(image.width) - x);
  if (i1_long <= i0_long || j1_long <= j0_long) return;
  const int i0 = static_cast<int>(i0_long);
  const int j0 = static_cast<int>(j0_long);
  const int i1 = static_cast<int>(i1_long);
  const int j1 = static_cast<int>(j1_long);
  // Each channel is the colour byte ANDed with the grey level, and the halo byte alone becomes
  // alpha.
  const std::uint8_t blue = colour & 0xFF;
  const std::uint8_t green = (colour >> 8) & 0xFF;
  const std::uint8_t red = (colour >> 16) & 0xFF;
  for (int i = i0; i < i1; ++i) {
    std::uint8_t* out = image.data + static_cast<std::ptrdiff_t>(y + i) * image.stride +
                        static_cast<std::ptrdiff_t>(x + j0) * 4;
    const std::uint8_t* g = glyph + static_cast<std::size_t>(i) * f;
    const std::uint8_t* h = halo + static_cast<std::size_t>(i) * f;
    if (write == GlyphWrite::kCopy) {
      for (int j = j0; j < j1; ++j, out += 4) {
        out[0] = blue & g[j];
        out[1] = green & g[j];
        out[2] = red & g[j];
        out[3] = h[j];
      }
      continue;
    }
    for (int j = j0; j < j1; ++j, out += 4) {
      out[0] = std::max<std::uint8_t>(out[0], blue & g[j]);
      out[1] = std::max<std::uint8_t>(out[1], green & g[j]);
      out[2] = std::max<std::uint8_t>(out[2], red & g[j]);
      out[3] = std::max(out[3], h[j]);
    }
  }
}

void drawString(const GlyphAtlas& atlas, std::string_view text, TextImageView image, int x, int y,
                std::uint32_t colour, int cw) {
  // Character k starts at x + cw * n / 2. With cw 24, a full-width character makes n 2, so the
  // next character starts at x + 24.
  long n = 0;  // half-width columns drawn so far
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 1;
    const unsigned code = characterCode(text, i, &len);
    drawGlyph(atlas, code, colour, image, static_cast<int>(x + cw * n / 2), y, GlyphWrite::kMerge);
    n += code < 0x8140 ? 1 : 2;
    i += len;
    // Drawing stops once the next half-width column would end at or past the right edge.
    if (x + cw * (n + 1) / 2 >= image.width) break;
  }
}

void drawStringCentred(const GlyphAtlas& atlas, std::string_view text, TextImageView image, int y,
                       std::uint32_t colour, int cw) {
  // The width counts each byte as one half-width column, which matches two bytes for a full-width
  // character. Ten bytes at cw 24 make 120 px, so in a width of 200 the text starts at x = 40.
  const long total = static_cast<long>(text.size()) * cw / 2;
  if (total > image.width) return;
  const long x = (image.width - total) / 2;
  long n = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 1;
    const unsigned code = characterCode(text, i, &len);
    drawGlyph(atlas, code, colour, image, static_cast<int>(x + cw * n / 2), y, GlyphWrite::kMerge);
    n += code < 0x8140 ? 1 : 2;
    i += len;
    // The test uses n + 2, so drawing stops while a following full-width character would still
    // reach the edge.
    if (x + cw * (n + 2) / 2 >= image.width) break;
  }
}

}  // namespace velm
