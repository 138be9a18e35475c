#include "platform/fonts/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <iconv.h>

#include <algorithm>
#include <cstring>

#include "platform/cp932.h"
#include "platform/kana_marks.h"

namespace velm {

namespace {

// Windows font names that games ask for, in CP932, and the installed family
// that stands in for each.
struct FontAlias {
  const char* cp932_name;
  const char* family;
};

constexpr FontAlias kFontAliases[] = {
    {"\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9", "IPAMincho"},                  // ＭＳ 明朝
    {"\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9", "IPAPMincho"},         // ＭＳ Ｐ明朝
    {"\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e", "IPAGothic"},  // ＭＳ ゴシック
    {"\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e",
     "IPAPGothic"},                                     // ＭＳ Ｐゴシック
    {"\x83\x81\x83\x43\x83\x8a\x83\x49", "IPAGothic"},  // メイリオ
    {"MS Mincho", "IPAMincho"},
    {"MS PMincho", "IPAPMincho"},
    {"MS Gothic", "IPAGothic"},
    {"MS PGothic", "IPAPGothic"},
    {"Meiryo", "IPAGothic"},
};

// Load flags: outlines only (embedded bitmaps have no grey levels), hinted by
// the font's own instructions as the Windows rasteriser does. The auto-hinter
// is never used: it costs twice the time of the whole rest of the atlas, and
// a face without instructions is simply drawn unhinted.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT;

// A fontconfig configuration of our own for one lookup, released after it:
// the library's shared default configuration would live (and hold memory)
// until the process ends.
struct FcConfigDeleter {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
using FcConfigPtr = std::unique_ptr<FcConfig, FcConfigDeleter>;

bool containsDoubleByte(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); i += charLength(s, i)) {
    if (charLength(s, i) == 2) return true;
  }
  return false;
}

}  // namespace

struct RasteriserState {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  iconv_t to_utf32 = reinterpret_cast<iconv_t>(-1);
  bool synthetic_bold = false;
  int pixel_size = 0;
  int ascent = 0;

  ~RasteriserState() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
    if (to_utf32 != reinterpret_cast<iconv_t>(-1)) iconv_close(to_utf32);
  }
};

void RasteriserStateDeleter::operator()(RasteriserState* s) const { delete s; }

int fontPixelSize(int size, int dpi) {
  if (dpi <= 0) dpi = 96;
  const long points = static_cast<long>(size) * 96 / dpi;
  return static_cast<int>((points * dpi + 36) / 72);
}

std::optional<FontFile> resolveFont(std::string_view cp932_name, bool bold) {
  std::string family;
  for (const FontAlias& a : kFontAliases) {
    if (cp932_name == a.cp932_name) {
      family = a.family;
      break;
    }
  }
  if (family.empty()) {
    std::optional<std::string> utf8 = cp932ToUtf8(cp932_name);
    if (!utf8) return std::nullopt;
    family = *utf8;
  }
  FcConfigPtr config(FcInitLoadConfigAndFonts());
  if (!config) return std::nullopt;

  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return std::nullopt;
  if (!family.empty()) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // A font whose name is stored with combining voiced marks is listed
    // (and so chosen) with composed kana: its own spelling comes next.
    const std::string decomposed = decomposeKanaMarks(family);
    if (decomposed != family) {
      FcPatternAddString(pattern, FC_FAMILY,
                         reinterpret_cast<const FcChar8*>(decomposed.c_str()));
    }
  }
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config.get(), pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config.get(), pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return std::nullopt;

  std::optional<FontFile> font;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
    font.emplace();
    font->path = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) font->face_index = index;
    if (bold) {
      int weight = FC_WEIGHT_REGULAR;
      FcBool embolden = FcFalse;
      FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
      FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
      font->synthetic_bold = embolden || weight < FC_WEIGHT_DEMIBOLD;
    }
  }
  FcPatternDestroy(match);
  return font;
}

std::vector<std::string> installedFonts() {
  std::vector<std::string> names;
  FcConfigPtr config(FcInitLoadConfigAndFonts());
  if (!config) return names;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  if (!pattern || !objects) {
    if (pattern) FcPatternDestroy(pattern);
    if (objects) FcObjectSetDestroy(objects);
    return names;
  }
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcFontSet* set = FcFontList(config.get(), pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  if (!set) return names;
  for (int i = 0; i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &family) == FcResultMatch;
         ++k) {
      // Names spelt with combining voiced marks are shown with their kana
      // composed; resolveFont finds the font by either spelling.
      std::optional<std::string> cp932 =
          utf8ToCp932(composeKanaMarks(reinterpret_cast<const char*>(family)));
      if (!cp932 || cp932->empty() || (*cp932)[0] == '@') continue;
      if (!containsDoubleByte(*cp932)) continue;
      names.push_back(*cp932);
    }
  }
  FcFontSetDestroy(set);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::optional<GlyphRasteriser> openRasteriser(const FontFile& font, int pixel_size) {
  if (pixel_size <= 0) return std::nullopt;
  GlyphRasteriser r;
  r.state.reset(new RasteriserState);
  RasteriserState& s = *r.state;
  if (FT_Init_FreeType(&s.library) != 0) {
    s.library = nullptr;
    return std::nullopt;
  }
  if (FT_New_Face(s.library, font.path.c_str(), font.face_index, &s.face) != 0) {
    s.face = nullptr;
    return std::nullopt;
  }
  if (FT_Set_Pixel_Sizes(s.face, 0, static_cast<FT_UInt>(pixel_size)) != 0) return std::nullopt;
  s.to_utf32 = iconv_open("UTF-32LE", "CP932");
  if (s.to_utf32 == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  s.synthetic_bold = font.synthetic_bold;
  s.pixel_size = pixel_size;
  s.ascent = static_cast<int>((s.face->size->metrics.ascender + 63) >> 6);
  return r;
}

namespace {

// The extra stroke of a synthesised bold, in 26.6 pixels.
FT_Pos boldStrength(const RasteriserState& s) {
  return std::max<FT_Pos>(64, FT_MulFix(s.face->units_per_EM, s.face->size->metrics.y_scale) / 24);
}

}  // namespace

FaceMetrics faceMetrics(const GlyphRasteriser& r) {
  FaceMetrics m;
  if (!r.state || !r.state->face) return m;
  const RasteriserState& s = *r.state;
  const FT_Size_Metrics& sm = s.face->size->metrics;
  m.ascent = s.ascent;
  m.descent = static_cast<int>((-sm.descender + 63) >> 6);
  m.em = s.pixel_size;
  // Emboldening widens and heightens an outline by the strength, and its
  // rendering may round up by one more pixel.
  if (s.synthetic_bold) m.bold_extra = static_cast<int>((boldStrength(s) + 63) >> 6) + 1;
  return m;
}

namespace {

// The Unicode code point of one CP932 character, or 0 when it has none.
std::uint32_t codePoint(RasteriserState& s, unsigned code) {
  char in[2];
  std::size_t in_len = 0;
  if (code > 0xFF) in[in_len++] = static_cast<char>(code >> 8);
  in[in_len++] = static_cast<char>(code & 0xFF);
  unsigned char out[8];
  char* src = in;
  char* dst = reinterpret_cast<char*>(out);
  std::size_t src_left = in_len;
  std::size_t dst_left = sizeof out;
  iconv(s.to_utf32, nullptr, nullptr, nullptr, nullptr);
  const std::size_t r = iconv(s.to_utf32, &src, &src_left, &dst, &dst_left);
  if (r == static_cast<std::size_t>(-1) || src_left != 0 || sizeof out - dst_left != 4) return 0;
  return static_cast<std::uint32_t>(out[0]) | static_cast<std::uint32_t>(out[1]) << 8 |
         static_cast<std::uint32_t>(out[2]) << 16 | static_cast<std::uint32_t>(out[3]) << 24;
}

}  // namespace

bool rasteriseGlyph(GlyphRasteriser& r, unsigned code, GlyphBitmap& out) {
  if (!r.state) return true;
  RasteriserState& s = *r.state;
  const std::uint32_t cp = codePoint(s, code);
  if (cp == 0) return true;
  const FT_UInt index = FT_Get_Char_Index(s.face, cp);
  if (index == 0) return true;
  if (FT_Load_Glyph(s.face, index, kLoadFlags) != 0) return true;
  FT_GlyphSlot slot = s.face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return true;
  if (s.synthetic_bold) {
    // About one pixel of extra stroke at text sizes, like a synthesised bold.
    FT_Outline_Embolden(&slot->outline, boldStrength(s));
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return true;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return true;

  out.width = static_cast<int>(bm.width);
  out.height = static_cast<int>(bm.rows);
  out.pitch = (out.width + 3) & ~3;
  // A glyph reaching left of the pen (an emboldened stroke, a descender's
  // hook) starts at the pen instead: the atlas drops columns left of its
  // cell, and one pixel to the right keeps the glyph whole.
  out.origin_x = std::max(0, slot->bitmap_left);
  out.origin_y = slot->bitmap_top;
  out.ascent = s.ascent;
  out.grey.assign(static_cast<std::size_t>(out.pitch) * static_cast<std::size_t>(out.height), 0);
  const int levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
  for (int i = 0; i < out.height; ++i) {
    const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(i) * bm.pitch;
    std::uint8_t* dst = out.grey.data() + static_cast<std::size_t>(i) * out.pitch;
    for (int j = 0; j < out.width; ++j) {
      dst[j] = static_cast<std::uint8_t>((src[j] * 64 + levels / 2) / levels);
    }
  }
  return false;
}

}  // namespace velm
