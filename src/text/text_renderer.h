// The text renderer: the glyph atlas (every CP932 character rendered once
// into a grey glyph plane and a blurred halo plane that becomes the alpha),
// drawing characters and strings from it into 32-bit images, the layout and
// typing of story text on a message page, and the substitution of the
// player-chosen names into script text.
//
// Images are written through TextImageView: 32-bit pixels stored as the bytes
// blue, green, red, alpha, `stride` bytes from one row to the next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts/fonts.h"
#include "platform/platform.h"

namespace velm {

// ---------------------------------------------------------------- the atlas

inline constexpr int kGlyphCells = 9264;

// Memory for the atlas (tens of megabytes): blocks of 2 MiB and more are
// asked for in transparent huge pages where the system offers them, which
// spares thousands of page faults when the atlas is first filled.
void* allocateAtlasMemory(std::size_t bytes);
void releaseAtlasMemory(void* p, std::size_t bytes);

template <typename T>
struct AtlasAllocator {
  using value_type = T;
  AtlasAllocator() = default;
  template <typename U>
  AtlasAllocator(const AtlasAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(allocateAtlasMemory(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { releaseAtlasMemory(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const AtlasAllocator<U>&) const {
    return true;
  }
};

using AtlasBytes = std::vector<std::uint8_t, AtlasAllocator<std::uint8_t>>;

// 9264 cells of 2 * cell * cell bytes: cell k starts at byte 2 * cell * cell
// * k; its first cell * cell bytes are the glyph plane (brightness, row by
// row), the next cell * cell bytes the halo plane (alpha).
struct GlyphAtlas {
  int cell = 0;  // glyph_cell: the side of a cell in pixels
  AtlasBytes data;
};

// The cell of a character code (single byte, or lead * 256 + trail), or -1
// when the code has no cell.
int glyphCellIndex(unsigned code);

// True for the codes the atlas renders: single bytes 32-126 and 161-223, and
// double bytes with lead 0x81-0x9F or 0xE0-0xEF and trail 0x40-0xFC but 0x7F.
bool isRenderedCode(unsigned code);

// Cell sides the atlas accepts; a configured font size outside them is
// clamped so that a bad configuration cannot ask for gigabytes.
inline constexpr int kMinGlyphCell = 3;
inline constexpr int kMaxGlyphCell = 128;
int clampGlyphCell(int glyph_cell);

// The cell side the atlas uses for a face: glyph_cell, or more when a glyph
// of the face with its halo would not fit (the cell is fixed at start-up
// while the size may grow afterwards, and the em of a size s is 4/3 s
// pixels). Text is still laid out by glyph_cell and the font size; a larger
// cell only keeps the glyphs whole. Clamped like glyph_cell.
int atlasCellFor(int glyph_cell, const GlyphRasteriser& r);

// Makes a zero-filled atlas with cells of the given side (clamped). Without
// memory for it the atlas is left empty (data.size() 0) and draws nothing.
void makeAtlas(GlyphAtlas& atlas, int cell);

// Builds one cell from a rendered glyph: clears both planes, places the grey
// levels in the glyph plane (0 stays 0, v < 64 becomes 4v, 64 becomes 255; the
// glyph's top edge lands at row ascent - origin_y + 2, pixels outside the
// cell are dropped) and makes the halo with four filter passes. `scratch`
// holds cell * cell bytes.
void buildGlyphCell(const GlyphBitmap& glyph, int cell, std::uint8_t* cell_bytes,
                    std::uint8_t* scratch);

// One halo filter pass over the inner pixels (rows and columns 1 .. n - 2) of
// an n x n plane: with S = c1/2 + c2 + c3/2 + c4 + 2*c5 + c6 + c7/2 + c8 + c9/2
// over the 3 x 3 neighbourhood, dst = 255 if w * S >= 0x80000, else
// (w * S) >> 11. The border of dst is not touched. Rows first_row ..
// last_row (clamped to the inner rows) are computed; others are left alone.
void haloFilterPass(const std::uint8_t* src, std::uint8_t* dst, int n, int weight,
                    int first_row = 1, int last_row = 1 << 30);

// The same pass computed one pixel at a time, exactly as written above; the
// reference against which the vectorised pass is checked.
void haloFilterPassReference(const std::uint8_t* src, std::uint8_t* dst, int n, int weight);

// Where the finished atlas is cached between runs and how many threads build
// it. An empty cache_dir means no cache.
struct AtlasBuildOptions {
  std::string cache_dir;
  int threads = 2;
};

// What a build did, for the caller's log and the benchmarks.
struct AtlasBuildReport {
  bool from_cache = false;
  bool cache_written = false;
  int glyphs = 0;  // cells rendered (not counting empty ones)
  std::string font_path;
};

// The message font: CP932 face name, size in points (font_size), the bold
// setting and the screen's horizontal dots per inch.
struct FontChoice {
  std::string name;
  int size = 24;
  bool bold = false;
  int dpi = 96;
};

// The user's cache directory for atlases: $XDG_CACHE_HOME/velm, else
// $HOME/.cache/velm; "" when neither is set.
std::string defaultAtlasCacheDir();

// Keeps the cache folder bounded: removes the temporary files of atlas
// writes that never finished ("atlas-*.bin.tmp-*", left by a process killed
// while writing) once they are older than `stale_seconds`, and of the
// atlases keeps the `keep` most recently used (a cache hit refreshes a
// file's modification time), removing the others. Other files are left
// alone. Returns the number of files removed.
inline constexpr int kAtlasCacheKeep = 4;
inline constexpr int kStaleTemporarySeconds = 60;
int tidyAtlasCache(const std::string& cache_dir, int keep = kAtlasCacheKeep,
                   int stale_seconds = kStaleTemporarySeconds);

// Renders the whole atlas with the chosen font into cells of side
// glyph_cell, or takes it from the cache when a cached atlas of the same font
// file, size, cell and bold exists and is intact. The cache folder is tidied
// (tidyAtlasCache) whenever it is used. Returns true (failed) when
// no font could be opened; the atlas is then all zero (text draws nothing).
bool renderGlyphCache(GlyphAtlas& atlas, int glyph_cell, const FontChoice& font,
                      const AtlasBuildOptions& options, AtlasBuildReport* report = nullptr);

// Renders every character with an open rasteriser per thread (the result does
// not depend on the thread count). Returns the number of cells rendered.
int renderAtlasCells(GlyphAtlas& atlas, const FontFile& font, int pixel_size, int threads);

// The cache file of an atlas and its key. The file holds a header naming the
// font file (path, face, size, modification time), the em pixel size, cell
// side, bold and a checksum, followed by the atlas bytes in GlyphAtlas order.
struct AtlasCacheKey {
  std::string font_path;
  int face_index = 0;
  std::uint64_t font_file_size = 0;
  std::int64_t font_mtime_ns = 0;
  int pixel_size = 0;
  int cell = 0;
  bool bold = false;
};
std::string atlasCachePath(const std::string& cache_dir, const AtlasCacheKey& key);
// Loads the atlas when the file matches the key and is intact; true = failed
// (missing, damaged or another key), the atlas then left as it was.
bool loadAtlasCache(const std::string& path, const AtlasCacheKey& key, GlyphAtlas& atlas);
// Writes the atlas atomically, creating the folder; true = failed.
bool saveAtlasCache(const std::string& path, const AtlasCacheKey& key, const GlyphAtlas& atlas);

// ---------------------------------------------------------------- drawing

// The same shape as the drawing layer's pixel view; empty (data null) takes
// no drawing.
struct TextImageView {
  std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;  // bytes per row
};

// A view of a 32-bit picture; empty when the pixel vector is too small.
TextImageView textViewOf(FrameBuffer& image);

// How a cell meets what the image already holds.
enum class GlyphWrite {
  // Every pixel of the cell is written, the empty ones too.
  kCopy,
  // Each byte becomes the larger of the image's and the cell's: a cell's
  // empty margin never erases the ink of a character drawn before it, whose
  // glyph may reach past its advance into this cell.
  kMerge,
};

// One character cell at (x, y): each pixel inside the image becomes
// (colour AND g * 0x010101) OR (h << 24), g and h the cell's glyph and halo
// bytes; with kCopy pixels are written, not blended. Codes below 32 and
// double-byte codes outside 0x8140-0x9FFF / 0xE040-0xEFFF or with a trail
// outside 0x40-0xFC draw nothing.
void drawGlyph(const GlyphAtlas& atlas, unsigned code, std::uint32_t colour, TextImageView image,
               int x, int y, GlyphWrite write = GlyphWrite::kCopy);

// The code of the character at text[i] and its length in bytes (a lead byte
// with a following byte forms one double-byte code).
unsigned characterCode(std::string_view text, std::size_t i, std::size_t* length);

// A string along one line from (x, y), cw pixels per full-width character.
// Strings are drawn with GlyphWrite::kMerge, so neighbouring characters never
// cut each other.
void drawString(const GlyphAtlas& atlas, std::string_view text, TextImageView image, int x, int y,
                std::uint32_t colour, int cw);
// A string centred horizontally; nothing when it is wider than the image.
void drawStringCentred(const GlyphAtlas& atlas, std::string_view text, TextImageView image, int y,
                       std::uint32_t colour, int cw);

// ---------------------------------------------------------------- story text

inline constexpr std::uint32_t kNewTextColour = 0xFFFFFF;
inline constexpr std::uint32_t kReadTextColour = 0xC0FFFF;

// True for the characters that may not begin a row (、 。 ？ ！ small kana ...).
bool isNoLineStart(unsigned code);
// True for the opening brackets that the indent option leaves at column 0.
bool isOpeningBracket(unsigned code);

// The layout values of the message window.
struct TextLayout {
  int char_width = 24;    // cw: pixels a full-width character advances
  int line_height = 32;   // lh
  int line_columns = 20;  // full-width characters per row
  bool indent_option = false;
};

// The text of the current message page and its typing progress.
struct PageText {
  std::vector<std::string> lines;  // script text lines added to the page
  FrameBuffer text_image;          // the page's glyphs, with alpha
  int column = 0;                  // in half-width columns
  int row = 0;
  int read_position = 1;  // 1-based byte position in the last line
  int typing_state = 0;   // 0 idle, 1 typing, 2 type the rest at once
  bool text_changed = false;
  int indent = 0;                                // x of column 0 in pixels (the face width)
  std::uint32_t typing_colour = kNewTextColour;  // colour of the line being typed
};

// Lays out and draws the character at page.read_position of `line` and moves
// the position past it. Does nothing when the position is past the line's end.
void layoutCharacter(PageText& page, const GlyphAtlas& atlas, const TextLayout& layout,
                     std::string_view line, std::uint32_t colour);

// Fills the text image with (0, 0, 0, 0) and sets text_changed.
void clearTextImage(PageText& page);

// Clears the text image and lays out all the given lines from column 0 of row
// 0 in one colour, without typing.
void redrawPage(PageText& page, const GlyphAtlas& atlas, const TextLayout& layout,
                const std::vector<std::string>& lines, std::uint32_t colour);

// The settings and engine state that typing reads, and the state it changes.
// The caller fills it from the engine each frame and copies the results back.
struct TypingContext {
  // Read.
  int overlay_mode = 0;  // a non-zero screen overlay stops typing
  int skip_mode = 0;
  int auto_mode = 0;               // 0 off, else the auto factor a (1 ... 16)
  int auto_speed = 0;              // G69; 255 types a whole line at once in auto mode
  int chars_per_frame = 1;         // typing speed; 0 = whole line at once
  bool line_already_read = false;  // the line in current_text was read before
  bool read_colouring = true;      // colour read text (G54 is 0)
  // Read and written.
  std::string current_text;  // a new line from the interpreter; emptied when taken
  int auto_countdown = 0;
  int window_open = 0;          // S14
  int window_open_request = 0;  // opening fade counter; set to 1 to start it
  int window_fade_style = 0;
  int name_state = 0;  // a name kept from the previous line (2) is cleared
  // Written.
  bool line_started = false;       // a new line was taken this call
  bool kept_name_cleared = false;  // name_state went from 2 to 0: empty shown_name
};

// Typing speed from the text-speed settings: G58 / 52 gives 1, 2, 3, 4 or 0
// (whole line) characters a frame; when the configuration screen has its
// two-way speed switch, G61 = 0 gives 2 and anything else 0.
int charsPerFrame(int text_speed_g58, bool has_speed_switch, int speed_switch_g61);
// The auto factor a = (255 - G69) / 16 + 1.
int autoFactor(int auto_speed_g69);
// Frames auto mode waits after a line of the given byte length:
// ((bytes + 1) / 15 + 5) * (a + 1).
int autoLineWait(std::size_t line_bytes, int auto_factor);

// The per-frame typing step.
void textFrame(PageText& page, const GlyphAtlas& atlas, const TextLayout& layout,
               TypingContext& ctx);
// If typing_state is 1, sets it to 2 and types the rest of the line at once.
void finishTyping(PageText& page, const GlyphAtlas& atlas, const TextLayout& layout,
                  TypingContext& ctx);

// Replaces the name marks "＄０" ... "＄３" and "$0" ... "$3" by the four
// character names, for k = 0 ... 3 in turn, full-width marks first. Marks are
// matched at character boundaries only.
std::string substituteNames(std::string_view text, const std::array<std::string, 4>& names);

}  // namespace velm
