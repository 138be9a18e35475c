// The glyph rasteriser: FreeType with fonts found by fontconfig. It renders
// one CP932 character at a time into a 65-level grey bitmap (0 = empty,
// 64 = full) with the glyph's black box, origin and the font's ascent, the
// way the text renderer's atlas expects them. Font names arrive as CP932
// byte strings; the Windows names games ask for ("ＭＳ 明朝", "ＭＳ ゴシック",
// "メイリオ") go through a small alias table to the IPA faces first, then
// through fontconfig's own matching.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velm {

// A font file chosen for a name: the file, the face inside it and whether
// bold must be made by emboldening the outlines (the face has no bold cut).
struct FontFile {
  std::string path;  // file system path (UTF-8)
  int face_index = 0;
  bool synthetic_bold = false;
};

// One rendered glyph, laid out as the engine's rasteriser contract says:
// rows of `pitch` bytes ((width + 3) rounded down to a multiple of 4), values
// 0 ... 64. origin_x is the distance from the pen position to the left edge
// of the black box, origin_y from the baseline up to its top edge; ascent is
// the font's ascent in pixels.
struct GlyphBitmap {
  int width = 0;
  int height = 0;
  int pitch = 0;
  int origin_x = 0;
  int origin_y = 0;
  int ascent = 0;
  std::vector<std::uint8_t> grey;  // pitch * height bytes
};

// Pixel height of the em square for the engine's font size s on a screen of
// `dpi` dots per inch: the font object gets the point size s * 96 / dpi, and a
// point size p is p * dpi / 72 pixels (rounded), so text has the same pixel
// height on every screen.
int fontPixelSize(int size, int dpi);

// The face for a CP932 font name; nullopt when the name cannot be converted
// or fontconfig finds no font at all. Unknown names fall back to fontconfig's
// best Japanese-capable face.
std::optional<FontFile> resolveFont(std::string_view cp932_name, bool bold);

// The installed font families usable for Japanese text whose names contain
// at least one double-byte character, in CP932, sorted by their bytes and
// without duplicates. Names beginning with "@" are skipped.
std::vector<std::string> installedFonts();

struct RasteriserState;
struct RasteriserStateDeleter {
  void operator()(RasteriserState* s) const;
};

// An open face at one pixel size. Not shared between threads: each thread
// that renders opens its own.
struct GlyphRasteriser {
  std::unique_ptr<RasteriserState, RasteriserStateDeleter> state;
};

// Opens the face at the given em pixel size; nullopt when the file cannot be
// read as a font or the size is not positive.
std::optional<GlyphRasteriser> openRasteriser(const FontFile& font, int pixel_size);

// The open face's extents at its size, in whole pixels: ascent above and
// descent below the baseline, the em, and what a synthesised
// bold adds to a glyph's width and height (0 for a real bold or regular).
struct FaceMetrics {
  int ascent = 0;
  int descent = 0;
  int em = 0;
  int bold_extra = 0;
};
FaceMetrics faceMetrics(const GlyphRasteriser& r);

// Renders the CP932 character `code` (a single byte 0 ... 255, or lead byte
// * 256 + trail byte). Returns true (failed) when the code has no Unicode
// equivalent, the face has no glyph for it, or rendering fails. A glyph with
// an empty black box (a space) succeeds with width or height 0.
bool rasteriseGlyph(GlyphRasteriser& r, unsigned code, GlyphBitmap& out);

}  // namespace velm
