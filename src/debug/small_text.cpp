/*
 * Turns CP932 text into pixels through a cache of 16 x 16 grey cells, one cell per character code.
 * smallGlyphSlot maps a single-byte or lead/trail code to a fixed index in one flat buffer, and
 * isSmallDrawable limits drawing to the ranges that have slots. buildSmallGlyphs must run first:
 * it zero-fills the buffer and opens the rasteriser. smallGlyph then renders each cell from that
 * face the first time the cell is asked for. drawSmallText splits the string into characters,
 * fetches each cell and writes its non-zero pixels into the image, masked by the colour.
 */
#include "debug/small_text.h"

#include <algorithm>

#include "platform/cp932.h"
#include "platform/fonts/fonts.h"

namespace velm {

namespace {

constexpr int kCellBytes = kSmallCell * kSmallCell;

void renderCode(GlyphRasteriser& r, unsigned code, std::uint8_t* slot, GlyphBitmap& glyph) {
  // A true result leaves the cell as the build zero-filled it, so the character draws as nothing.
  if (rasteriseGlyph(r, code, glyph)) return;
  // The character is drawn with its cell's top-left at (0, 0): the black box
  // starts origin_x to the right of the pen and ascent - origin_y below the
  // top. Grey levels run 0..64; 64 is full white.
  const int top = glyph.ascent - glyph.origin_y;
  for (int row = 0; row < glyph.height; ++row) {
    const int y = top + row;
    // Rows and columns that fall outside the 16 x 16 cell are dropped, not wrapped.
    if (y < 0 || y >= kSmallCell) continue;
    for (int col = 0; col < glyph.width; ++col) {
      const int x = glyph.origin_x + col;
      if (x < 0 || x >= kSmallCell) continue;
      const int v = glyph.grey[static_cast<std::size_t>(row * glyph.pitch + col)];
      // Scales 0..64 to 0..255 by four, with 64 capped at 255 so it fits a byte: 32 becomes 128,
      // 64 becomes 255.
      slot[y * kSmallCell + x] = static_cast<std::uint8_t>(v >= 64 ? 255 : v * 4);
    }
  }
}

}  // namespace

int smallGlyphSlot(unsigned code) {
  // Single bytes take slots 0..191: code 32 goes to slot 0 and 223 to slot 191; control codes have
  // no slot.
  if (code < 256) return code >= 32 ? static_cast<int>(code) - 32 : -1;
  const int lead = static_cast<int>(code >> 8);
  const int trail = static_cast<int>(code & 0xFF);
  // Each lead byte owns 189 slots, one per trail 64..252. For 0x8140: 192 + 129*189 + 64 - 36541 =
  // -11904, and adding 12096 gives 192, the first double-byte slot. 0x9FFC lands on 6050 and
  // 0xE040 on 6051, so the two lead ranges are contiguous.
  int slot = 192 + lead * 189 + trail - 36541;
  if (lead < 0xA0) slot += 12096;
  return slot >= 192 && slot < kSmallSlots ? slot : -1;
}

bool isSmallDrawable(unsigned code) {
  if (code < 256) return (code >= 32 && code <= 126) || (code >= 161 && code <= 223);
  const unsigned trail = code & 0xFF;
  const bool lead_ok = (code >= 0x8140 && code <= 0x9FFF) || (code >= 0xE040 && code <= 0xEFFF);
  return lead_ok && code <= 0xFFFF && trail >= 64 && trail <= 252 && trail != 127;
}

bool buildSmallGlyphs(SmallGlyphCache& cache, std::string_view cp932_font, int pixel_size) {
  // The buffer is sized and zeroed before the font lookup, so a missing font still leaves a built
  // cache whose glyphs draw blank.
  cache.grey.assign(static_cast<std::size_t>(kSmallSlots) * kCellBytes, 0);
  cache.rendered.assign(static_cast<std::size_t>(kSmallSlots), 0);
  cache.glyphs = 0;
  cache.face.reset();
  std::optional<FontFile> font = resolveFont(cp932_font, false);
  if (!font) return true;
  cache.face = openRasteriser(*font, pixel_size);
  return !cache.face.has_value();
}

const std::uint8_t* smallGlyph(SmallGlyphCache& cache, unsigned code) {
  // A grey buffer of the wrong size means buildSmallGlyphs has not run.
  if (!isSmallDrawable(code) ||
      cache.grey.size() != static_cast<std::size_t>(kSmallSlots) * kCellBytes) {
    return nullptr;
  }
  const auto slot = static_cast<std::size_t>(smallGlyphSlot(code));
  std::uint8_t* cell = cache.grey.data() + slot * kCellBytes;
  // Each slot is rendered at most once; the flag stops later calls from drawing the same slot
  // again.
  if (cache.face && slot < cache.rendered.size() && cache.rendered[slot] == 0) {
    GlyphBitmap glyph;
    renderCode(*cache.face, code, cell, glyph);
    cache.rendered[slot] = 1;
    ++cache.glyphs;
  }
  return cell;
}

void drawSmallText(SmallGlyphCache& cache, std::string_view text, int x, int y, PixelView image,
                   std::uint32_t argb, int width_limit) {
  if (image.data == nullptr) return;
  // The limit counts bytes, not pixels: a width_limit of 320 allows 38 bytes.
  const int limit = width_limit / 8 - 2;
  int k = 0;
  for (std::size_t i = 0; i < text.size() && static_cast<int>(i) < limit;) {
    unsigned code = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    // A lead byte that is the last byte of the string is treated as a single-byte code.
    if (isLeadByte(static_cast<unsigned char>(code)) && i + 1 < text.size()) {
      code = code * 256 + static_cast<unsigned char>(text[i + 1]);
      length = 2;
    }
    if (const std::uint8_t* glyph = smallGlyph(cache, code)) {
      const int gx = x + 8 * k;
      const int left = std::max(gx, 0);
      const int top = std::max(y, 0);
      image.wrote(left, top, std::min(gx + kSmallCell, image.width) - left,
                  std::min(y + kSmallCell, image.height) - top);
      for (int row = 0; row < kSmallCell; ++row) {
        const int py = y + row;
        if (py < 0 || py >= image.height) continue;
        auto* line = reinterpret_cast<std::uint32_t*>(image.data + py * image.stride);
        for (int col = 0; col < kSmallCell; ++col) {
          const int px = gx + col;
          const std::uint32_t g = glyph[row * kSmallCell + col];
          if (g == 0 || px < 0 || px >= image.width) continue;
          // g is copied into all four bytes before the AND: with g = 128 and argb 0xFFFFFFFF the
          // pixel becomes 0x80808080, alpha included.
          line[px] = argb & (g * 0x01010101u);
        }
      }
    }
    // Double-byte codes advance two 8-pixel columns, so they sit 16 pixels apart.
    k += code > 0x813F ? 2 : 1;
    i += length;
  }
}

}  // namespace velm
