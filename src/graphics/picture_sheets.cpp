/*
 * Writes the composite rule lists out as BMP sheets. encodeBmp turns a 32-bit image into a 24-bit
 * bottom-up file, and save names it from the group header and records the path. writePictureSheets
 * renders background groups through renderPictureByName, or draws sprite groups through the
 * picture store onto one reused white sheet. It stops at the first failed write and returns true
 * with the message in `error`.
 */
#include "graphics/picture_sheets.h"

#include <sys/stat.h>

#include <cstring>

#include "engine/engine.h"
#include "graphics/graphics.h"
#include "graphics/pixels.h"
#include "platform/cp932.h"
#include "script/interpreter/line_fields.h"

namespace velm {

namespace {

// BMP stores its header fields little-endian.
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool save(const Image& image, const std::string& out_dir, const std::string& header,
          std::vector<std::string>& written, std::string& error) {
  const std::string path = joinPath(out_dir, sheetFileName(header));
  const Bytes bmp = encodeBmp(image);
  // An empty encoding or a true result from writeFileAtomic counts as failure, and the path is
  // appended only after a good write.
  if (bmp.empty() || writeFileAtomic(path, bmp)) {
    error = "cannot write " + path;
    return true;
  }
  written.push_back(path);
  return false;
}

}  // namespace

Bytes encodeBmp(const Image& image) {
  if (image.format != PixelFormat::kBgra32 || !wellFormed(image)) return {};
  // Each row of 3-byte pixels is padded to a multiple of 4, so width 5 needs 15 bytes and is
  // stored as 16, with the padding left zero from the buffer's initialisation.
  const std::size_t row = (static_cast<std::size_t>(image.width) * 3 + 3) & ~std::size_t{3};
  const std::size_t data = row * static_cast<std::size_t>(image.height);
  Bytes b(54 + data, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, static_cast<std::uint32_t>(b.size()));
  put32(b, 10, 54);
  put32(b, 14, 40);
  put32(b, 18, static_cast<std::uint32_t>(image.width));
  // A positive height marks the rows as bottom-up, so image row y lands at file row height - 1 - y
  // below.
  put32(b, 22, static_cast<std::uint32_t>(image.height));
  put16(b, 26, 1);
  put16(b, 28, 24);
  put32(b, 34, static_cast<std::uint32_t>(data));
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* src = image.pixels.data() + static_cast<std::size_t>(y) * image.width * 4;
    std::uint8_t* dst = b.data() + 54 + row * static_cast<std::size_t>(image.height - 1 - y);
    // Copies blue, green and red, and drops the fourth byte.
    for (int x = 0; x < image.width; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
  }
  return b;
}

std::string sheetFileName(const std::string& cp932_header) {
  std::string name = cp932ToUtf8Lossy(trimmed(cp932_header));
  for (char& c : name) {
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  }
  return name + ".BMP";
}

bool writePictureSheets(PictureStore& store, Canvas& canvas, const PictureContext& context,
                        const RuleLists& rules, SheetKind kind, int width, int height,
                        const std::string& out_dir, std::vector<std::string>& written,
                        std::string& error) {
  if (!validImageSize(width, height)) {
    error = "bad sheet size";
    return true;
  }
  ::mkdir(out_dir.c_str(), 0755);
  if (kind == SheetKind::kBackgrounds) {
    for (const std::string& line : rules.backgrounds) {
      const std::string_view header = trimmed(line);
      if (header.empty() || header.front() != '#') continue;
      const int image = renderPictureByName(store, canvas, context, rules, header, width, height);
      const Image* picture = findImage(canvas.images, image);
      const bool failed =
          picture != nullptr && save(*picture, out_dir, std::string(header), written, error);
      releaseImage(canvas.images, image);
      if (failed) return true;
    }
    return false;
  }

  std::optional<Image> sheet = makeImage(width, height);
  if (!sheet) return true;
  const PixelView view = viewOf(*sheet);
  constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
  fillRect(view, 0, 0, width, height, kWhite);
  std::string group =
      rules.sprites.empty() ? std::string() : std::string(trimmed(rules.sprites[0]));
  bool drawn = false;
  bool placed = false;
  int ox = 0;
  int oy = 0;
  for (const std::string& text : rules.sprites) {
    const std::string_view line = trimmed(text);
    if (line.empty()) continue;
    if (line.front() == '#') {
      if (drawn && save(*sheet, out_dir, group, written, error)) return true;
      group = std::string(line);
      fillRect(view, 0, 0, width, height, kWhite);
      drawn = placed = false;
      continue;
    }
    const std::string name = upperAscii(trimmed(lineParam(line, 0)));
    if (name.empty()) continue;
    const LoadedPicture picture = loadPicture(store, canvas, context, name);
    const Image* image = findImage(canvas.images, picture.image);
    // A name that fails to load is skipped and does not fix the offset.
    if (image == nullptr) continue;
    // The group's first loaded picture fixes the offset: on a 640×480 sheet a 200×300 picture
    // gives ox = 220 and oy = 180, so "ARM, 10, -20" draws at (230, 160).
    if (!placed) {
      ox = width / 2 - image->width / 2;
      oy = height - image->height;
      placed = true;
    }
    const std::int64_t x = std::int64_t{lineNumberParam(line, 1)} + ox;
    const std::int64_t y = std::int64_t{lineNumberParam(line, 2)} + oy;
    // The sums are formed in 64 bits, and positions at or beyond the int range are not drawn but
    // still mark the group as drawn.
    if (x > INT32_MIN && x < INT32_MAX && y > INT32_MIN && y < INT32_MAX) {
      alphaComposite(view, static_cast<int>(x), static_cast<int>(y), viewOf(*image));
    }
    drawn = true;
  }
  // The last group has no header after it, so it is saved here.
  if (drawn && save(*sheet, out_dir, group, written, error)) return true;
  return false;
}

bool writePictureSheets(Engine& e, SheetKind kind, const std::string& out_dir,
                        std::vector<std::string>& written, std::string& error) {
  Graphics& g = e.graphics;
  return writePictureSheets(g.store, g.canvas, pictureContext(e), ruleLists(e), kind,
                            e.state.screen_width, e.state.screen_height, out_dir, written, error);
}

}  // namespace velm
