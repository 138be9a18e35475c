/*
 * Finds a Japanese face through fontconfig and draws menu text with FreeType. open tries
 * kFacePatterns in order, keeps the first match that covers kProbeChar, then loads and sizes it.
 * measure and draw walk the text one code point at a time with nextCodePoint, and they do nothing
 * while no face is loaded. Widths and pen positions stay in FreeType's 26.6 fixed point (64 units
 * per pixel) and are rounded to pixels only at the end.
 */
#include "platform/sdl/menu_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>

namespace velm {

namespace {

// Faces tried in order: the proportional IPA gothic reads best in a menu,
// then the fixed-pitch one, then whatever fontconfig offers for Japanese.
constexpr const char* kFacePatterns[] = {"IPAPGothic:lang=ja", "IPAGothic:lang=ja", ":lang=ja"};

// A character every menu label needs ("終"): a face without it is no use.
constexpr FcChar32 kProbeChar = 0x7D42;

struct FcConfigDeleter {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct FcPatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using ConfigPtr = std::unique_ptr<FcConfig, FcConfigDeleter>;
using PatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;

// Path and face index of a font matching `pattern` that has kProbeChar.
bool matchFont(FcConfig* config, const char* pattern_text, std::string& path, int& index) {
  // The pattern is completed with the configuration's and the default properties before
  // FcFontMatch, which expects a completed pattern.
  PatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>(pattern_text)));
  if (!pattern) return false;
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(config, pattern.get(), &result));
  if (!match || result != FcResultMatch) return false;
  FcCharSet* charset = nullptr;
  // FcFontMatch returns its closest font even if it lacks Japanese, so the charset is checked. A
  // face without 終 sends the caller on to the next pattern.
  if (FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &charset) != FcResultMatch ||
      !FcCharSetHasChar(charset, kProbeChar)) {
    return false;
  }
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr) {
    return false;
  }
  int face_index = 0;
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &face_index) != FcResultMatch) face_index = 0;
  path = reinterpret_cast<const char*>(file);
  index = face_index;
  return true;
}

}  // namespace

char32_t nextCodePoint(std::string_view text, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = byte(i);
  // The lead byte gives the number of continuation bytes: 0xxxxxxx none, 110xxxxx one, 1110xxxx
  // two, 11110xxx three. A stray continuation byte or 0xF8 and above gives -1.
  int extra = c < 0x80             ? 0
              : (c & 0xE0) == 0xC0 ? 1
              : (c & 0xF0) == 0xE0 ? 2
              : (c & 0xF8) == 0xF0 ? 3
                                   : -1;
  // A bad or truncated sequence consumes only its lead byte, so the bytes after it are decoded
  // afresh.
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
    ++i;
    return 0xFFFD;
  }
  // The lead keeps 6 - extra payload bits. For E7 B5 82, extra is 2 and the lead gives 7, so (7 <<
  // 6 | 0x35) << 6 | 0x02 = 0x7D42.
  char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
  for (int k = 1; k <= extra; ++k) {
    unsigned char t = byte(i + static_cast<std::size_t>(k));
    if ((t & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (t & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

MenuFont::~MenuFont() {
  if (face_ != nullptr) FT_Done_Face(face_);
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

bool MenuFont::open(int pixel_size, std::string& error) {
  ConfigPtr config(FcInitLoadConfigAndFonts());
  if (!config) {
    error = "fontconfig cannot load its configuration";
    return true;
  }
  std::string path;
  int index = 0;
  bool found = false;
  for (const char* pattern : kFacePatterns) {
    if (matchFont(config.get(), pattern, path, index)) {
      found = true;
      break;
    }
  }
  if (!found) {
    error = "no Japanese font found through fontconfig (install fonts-ipafont-gothic)";
    return true;
  }
  // FreeType is started only once a file is found. If a later step fails, library_ stays set and
  // the destructor releases it.
  if (FT_Init_FreeType(&library_) != 0) {
    library_ = nullptr;
    error = "FreeType cannot start";
    return true;
  }
  if (FT_New_Face(library_, path.c_str(), index, &face_) != 0) {
    face_ = nullptr;
    error = "FreeType cannot open " + path;
    return true;
  }
  if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
    // The face is dropped so isOpen stays false and measure and draw remain no-ops.
    FT_Done_Face(face_);
    face_ = nullptr;
    error = "FreeType cannot size " + path;
    return true;
  }
  file_ = path;
  // The 26.6 metrics are rounded up to whole pixels: an ascender of 900 units (14.06 px) gives
  // (900 + 63) >> 6 = 15. The descender is negative, so it is negated first.
  ascent_ = static_cast<int>((face_->size->metrics.ascender + 63) >> 6);
  descent_ = static_cast<int>((-face_->size->metrics.descender + 63) >> 6);
  return false;
}

int MenuFont::measure(std::string_view utf8) {
  if (face_ == nullptr) return 0;
  long width = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = nextCodePoint(utf8, i);
    // A character the face cannot load adds no width, matching draw, which skips it without moving
    // the pen.
    if (FT_Load_Char(face_, cp, FT_LOAD_DEFAULT) != 0) continue;
    width += face_->glyph->advance.x;
  }
  return static_cast<int>((width + 63) >> 6);
}

void MenuFont::draw(FrameBuffer& target, int x, int baseline, std::string_view utf8,
                    std::uint32_t rgb) {
  if (face_ == nullptr) return;
  const int cr = static_cast<int>((rgb >> 16) & 0xFF);
  const int cg = static_cast<int>((rgb >> 8) & 0xFF);
  const int cb = static_cast<int>(rgb & 0xFF);
  // The pen is kept in 26.6 units so fractional advances add up exactly. Each glyph's position is
  // rounded down to a pixel only when it is placed.
  long pen = static_cast<long>(x) << 6;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = nextCodePoint(utf8, i);
    if (FT_Load_Char(face_, cp, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face_->glyph;
    const FT_Bitmap& bm = g->bitmap;
    int gx = static_cast<int>(pen >> 6) + g->bitmap_left;
    int gy = baseline - g->bitmap_top;
    // Bitmaps in any other pixel mode draw nothing but still advance the pen.
    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY || bm.pixel_mode == FT_PIXEL_MODE_MONO) {
      for (int row = 0; row < static_cast<int>(bm.rows); ++row) {
        int ty = gy + row;
        if (ty < 0 || ty >= target.height) continue;
        const unsigned char* src = bm.buffer + static_cast<long>(row) * bm.pitch;
        for (int col = 0; col < static_cast<int>(bm.width); ++col) {
          int tx = gx + col;
          if (tx < 0 || tx >= target.width) continue;
          // Coverage is scaled to 0..255. Grey bitmaps are divided by num_grays - 1; in mono ones
          // each set bit, most significant first, is full coverage.
          int a = bm.pixel_mode == FT_PIXEL_MODE_GRAY
                      ? src[col] * 255 / std::max(1, static_cast<int>(bm.num_grays) - 1)
                      : ((src[col >> 3] >> (7 - (col & 7))) & 1) * 255;
          if (a == 0) continue;
          auto* p = &target.pixels[(static_cast<std::size_t>(ty) * target.width + tx) * 4];
          // Blends into B, G, R order: with a = 128, black text over 240 gives (240 × 127) / 255 =
          // 119. The pixel ends opaque.
          p[0] = static_cast<std::uint8_t>((cb * a + p[0] * (255 - a)) / 255);
          p[1] = static_cast<std::uint8_t>((cg * a + p[1] * (255 - a)) / 255);
          p[2] = static_cast<std::uint8_t>((cr * a + p[2] * (255 - a)) / 255);
          p[3] = 255;
        }
      }
    }
    pen += g->advance.x;
  }
}

}  // namespace velm
