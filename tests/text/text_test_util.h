// A synthetic atlas for drawing and layout tests: no font needed. Every
// rendered cell is filled with one grey level in its glyph plane and a marker
// in its halo plane that tells which character was drawn where.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "text/text_renderer.h"

namespace velm::test {

inline constexpr int kTestCell = 8;

// The halo marker of a code: 1 ... 250, never 0.
inline std::uint8_t markerOf(unsigned code) {
  return static_cast<std::uint8_t>(glyphCellIndex(code) % 250 + 1);
}

inline void fillCell(GlyphAtlas& atlas, unsigned code, std::uint8_t grey, std::uint8_t halo) {
  const std::size_t plane = static_cast<std::size_t>(atlas.cell) * atlas.cell;
  std::uint8_t* p = atlas.data.data() + 2 * plane * glyphCellIndex(code);
  std::memset(p, grey, plane);
  std::memset(p + plane, halo, plane);
}

// Cells of 8 x 8: rendered codes get grey 0xFF and their marker as halo; the
// others stay zero, as in a real atlas.
inline GlyphAtlas markerAtlas() {
  GlyphAtlas atlas;
  makeAtlas(atlas, kTestCell);
  for (unsigned c = 0; c <= 0xFFFF; ++c) {
    if (isRenderedCode(c)) fillCell(atlas, c, 0xFF, markerOf(c));
  }
  return atlas;
}

inline FrameBuffer blankImage(int w, int h, std::uint8_t fill = 0) {
  FrameBuffer fb;
  fb.width = w;
  fb.height = h;
  fb.pixels.assign(static_cast<std::size_t>(w) * h * 4, fill);
  return fb;
}

inline std::uint32_t pixel(const FrameBuffer& fb, int x, int y) {
  const std::uint8_t* p = fb.pixels.data() + (static_cast<std::size_t>(y) * fb.width + x) * 4;
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline std::uint8_t alphaAt(const FrameBuffer& fb, int x, int y) { return pixel(fb, x, y) >> 24; }

}  // namespace velm::test
