// The small-text renderer: a cache of 16 x 16 grey-level glyphs in the gothic
// face, and drawSmallText, which writes a CP932 string with them into a
// 32-bit image. The service screens label their controls with it.
//
// Operations: smallGlyphSlot, isSmallDrawable, buildSmallGlyphs, smallGlyph,
// drawSmallText.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/image.h"
#include "platform/fonts/fonts.h"

namespace velm {

inline constexpr int kSmallCell = 16;
inline constexpr int kSmallSlots = 192 + 9072;

// One byte a pixel (grey level, 0 transparent), kSmallCell^2 bytes a slot;
// empty until built (then every glyph draws nothing). A built cache renders
// each glyph from its face the first time it is drawn: the pixels are the
// same as rendering all 9,266 at once, and start-up does not wait for the
// ones no screen ever shows. Without a face, `grey` is used as it stands.
struct SmallGlyphCache {
  std::vector<std::uint8_t> grey;
  std::vector<std::uint8_t> rendered;  // per slot: 1 once rendered from the face
  std::optional<GlyphRasteriser> face;
  int glyphs = 0;  // slots rendered from the face so far
};

// The slot of a code (single byte, or lead * 256 + trail), or -1 when the
// code has no slot.
int smallGlyphSlot(unsigned code);
// True for the codes whose slots are filled: single bytes 32-126 and
// 161-223, double bytes in 0x8140-0x9FFF or 0xE040-0xEFFF with a trail of
// 64-252 other than 127.
bool isSmallDrawable(unsigned code);
// Opens the face `cp932_font` at `pixel_size` pixels for the drawable codes.
// True = no font could be opened (the cache is then all zero).
bool buildSmallGlyphs(SmallGlyphCache& cache, std::string_view cp932_font, int pixel_size);
// The 16 x 16 grey levels of a drawable code (rendered now if need be), or
// null for a code without a slot or an unbuilt cache.
const std::uint8_t* smallGlyph(SmallGlyphCache& cache, unsigned code);
// Writes `text` with its top-left at (x, y): at most width_limit / 8 - 2
// bytes (a double-byte character starting within them is drawn whole),
// single-byte characters 8 pixels apart and double-byte ones 16. Each
// non-zero grey level g sets the pixel to `argb` with every byte ANDed
// with g.
void drawSmallText(SmallGlyphCache& cache, std::string_view text, int x, int y, PixelView image,
                   std::uint32_t argb, int width_limit);

}  // namespace velm
