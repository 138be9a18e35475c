// The finished atlas kept on disk between runs, and renderGlyphCache, which
// takes the atlas from there when it can and renders it otherwise.
//
// A cache file is a header followed by the atlas bytes in GlyphAtlas order
// (the same 2 * cell * cell * 9264 bytes as in memory). The header names
// everything the atlas depends on: the font file (path, face, size and
// modification time), the em pixel size, the cell side, bold, the FreeType
// version and the format version, plus a checksum of the atlas bytes. A file
// whose header or checksum does not match is ignored and replaced.
//
// The atlas bytes have the size and order of the prepared atlas file
// "_FONTSET.VLM" (cell * cell * 18528 bytes), but that file lays its cell size
// and font name over the first bytes of the atlas itself (they become the
// glyph plane of the space character's cell); here the header stands in
// front instead, and every atlas byte is kept. A game's "_FONTSET.VLM" is
// not read: the engine always renders with the chosen font or takes its own
// cache.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "text/text_renderer.h"

namespace velm {

namespace {

constexpr char kMagic[8] = {'V', 'E', 'L', 'M', 'G', 'L', 'Y', 'F'};
// Raised whenever the cell building or the rasteriser's settings change, so
// atlases made by an older engine are rebuilt.
constexpr std::uint32_t kFormatVersion = 1;
constexpr std::size_t kFixedHeader = 8 + 6 * 4 + 4 * 8 + 4;
constexpr std::size_t kMaxPathBytes = 4096;

std::uint32_t freetypeVersion() {
  return FREETYPE_MAJOR * 10000u + FREETYPE_MINOR * 100u + FREETYPE_PATCH;
}

void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put64(Bytes& b, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint32_t get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t get64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(get32(p)) | static_cast<std::uint64_t>(get32(p + 4)) << 32;
}

// A fast checksum of the atlas bytes: four independent lanes of 64-bit
// multiply-and-rotate, so a damaged byte anywhere changes the result.
std::uint64_t checksum(const std::uint8_t* p, std::size_t n) {
  constexpr std::uint64_t kPrime = 0x9E3779B97F4A7C15ull;
  std::uint64_t h[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                        0x082EFA98EC4E6C89ull};
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    for (int k = 0; k < 4; ++k) {
      std::uint64_t v;
      std::memcpy(&v, p + i + 8 * k, 8);
      const std::uint64_t x = (h[k] ^ v) * kPrime;
      h[k] = (x << 31) | (x >> 33);
    }
  }
  std::uint64_t r = n;
  for (; i < n; ++i) r = (r ^ p[i]) * kPrime;
  for (int k = 0; k < 4; ++k) r = ((r ^ h[k]) * kPrime) ^ (r >> 29);
  return r;
}

std::uint64_t fnv1a(std::string_view s, std::uint64_t h = 0xCBF29CE484222325ull) {
  for (unsigned char c : s) h = (h ^ c) * 0x100000001B3ull;
  return h;
}

Bytes headerFor(const AtlasCacheKey& key, std::uint64_t payload_size, std::uint64_t sum) {
  Bytes b(kMagic, kMagic + 8);
  put32(b, kFormatVersion);
  put32(b, static_cast<std::uint32_t>(key.cell));
  put32(b, static_cast<std::uint32_t>(key.pixel_size));
  put32(b, key.bold ? 1 : 0);
  put32(b, static_cast<std::uint32_t>(key.face_index));
  put32(b, freetypeVersion());
  put64(b, key.font_file_size);
  put64(b, static_cast<std::uint64_t>(key.font_mtime_ns));
  put64(b, payload_size);
  put64(b, sum);
  put32(b, static_cast<std::uint32_t>(key.font_path.size()));
  b.insert(b.end(), key.font_path.begin(), key.font_path.end());
  return b;
}

std::size_t atlasBytes(int cell) { return static_cast<std::size_t>(2) * cell * cell * kGlyphCells; }

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::optional<AtlasCacheKey> keyFor(const FontFile& font, int pixel_size, int cell, bool bold) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(font.path, ec);
  if (ec) return std::nullopt;
  const std::optional<std::int64_t> mtime = modificationTime(font.path);
  if (!mtime) return std::nullopt;
  AtlasCacheKey key;
  key.font_path = font.path;
  key.face_index = font.face_index;
  key.font_file_size = size;
  key.font_mtime_ns = *mtime;
  key.pixel_size = pixel_size;
  key.cell = cell;
  key.bold = bold;
  return key;
}

}  // namespace

int atlasCellFor(int glyph_cell, const GlyphRasteriser& r) {
  const FaceMetrics m = faceMetrics(r);
  // A glyph's top row lands 2 rows down and its ink stays within the em
  // across; its halo reaches 4 pixels further, and the filter leaves the
  // cell's outer rows and columns empty.
  const int tall = 2 + m.ascent + m.descent + m.bold_extra;
  const int wide = m.em + m.bold_extra;
  return clampGlyphCell(std::max(glyph_cell, std::max(tall, wide) + 5));
}

int clampGlyphCell(int glyph_cell) {
  return glyph_cell < kMinGlyphCell   ? kMinGlyphCell
         : glyph_cell > kMaxGlyphCell ? kMaxGlyphCell
                                      : glyph_cell;
}

std::string defaultAtlasCacheDir() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && xdg[0] == '/') return joinPath(xdg, "velm");
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return joinPath(joinPath(home, ".cache"), "velm");
  return "";
}

std::string atlasCachePath(const std::string& cache_dir, const AtlasCacheKey& key) {
  std::uint64_t h = fnv1a(key.font_path);
  const std::string rest = std::to_string(key.face_index) + "/" + std::to_string(key.pixel_size) +
                           "/" + std::to_string(key.cell) + "/" + (key.bold ? "b" : "r");
  h = fnv1a(rest, h);
  char name[40];
  std::snprintf(name, sizeof name, "atlas-%016llx.bin", static_cast<unsigned long long>(h));
  return joinPath(cache_dir, name);
}

bool loadAtlasCache(const std::string& path, const AtlasCacheKey& key, GlyphAtlas& atlas) {
  if (key.cell < 3 || key.font_path.size() > kMaxPathBytes) return true;
  std::unique_ptr<std::FILE, FileCloser> file(openRegularFile(path));
  if (!file) return true;
  std::uint8_t fixed[kFixedHeader];
  if (std::fread(fixed, 1, kFixedHeader, file.get()) != kFixedHeader) return true;
  const std::uint32_t path_len = get32(fixed + kFixedHeader - 4);
  if (path_len != key.font_path.size()) return true;
  std::string stored_path(path_len, '\0');
  if (path_len && std::fread(stored_path.data(), 1, path_len, file.get()) != path_len) return true;

  const std::size_t payload = atlasBytes(key.cell);
  const std::uint64_t stored_sum = get64(fixed + kFixedHeader - 12);
  const Bytes expected = headerFor(key, payload, stored_sum);
  if (std::memcmp(expected.data(), fixed, kFixedHeader) != 0 || stored_path != key.font_path) {
    return true;
  }
  AtlasBytes data;
  try {
    data.resize(payload);
  } catch (const std::bad_alloc&) {
    return true;
  }
  if (std::fread(data.data(), 1, payload, file.get()) != payload) return true;
  if (std::fgetc(file.get()) != EOF) return true;  // trailing bytes: not a file we wrote
  if (checksum(data.data(), payload) != stored_sum) return true;
  atlas.cell = key.cell;
  atlas.data = std::move(data);
  return false;
}

bool saveAtlasCache(const std::string& path, const AtlasCacheKey& key, const GlyphAtlas& atlas) {
  if (atlas.cell != key.cell || atlas.data.size() != atlasBytes(key.cell)) return true;
  if (key.font_path.size() > kMaxPathBytes) return true;
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) return true;
  try {
    Bytes file = headerFor(key, atlas.data.size(), checksum(atlas.data.data(), atlas.data.size()));
    file.insert(file.end(), atlas.data.begin(), atlas.data.end());
    return writeFileAtomic(path, file);
  } catch (const std::bad_alloc&) {
    return true;
  }
}

int tidyAtlasCache(const std::string& cache_dir, int keep, int stale_seconds) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(cache_dir, ec);
  if (ec) return 0;
  const auto now = fs::file_time_type::clock::now();
  std::vector<std::pair<fs::file_time_type, fs::path>> atlases;
  int removed = 0;
  for (const fs::directory_entry& entry : it) {
    std::error_code entry_ec;
    if (!entry.is_regular_file(entry_ec)) continue;
    const std::string name = entry.path().filename().string();
    if (name.rfind("atlas-", 0) != 0) continue;
    const fs::file_time_type when = entry.last_write_time(entry_ec);
    if (entry_ec) continue;
    if (name.find(".bin.tmp-") != std::string::npos) {
      // A write in progress is younger than this; an older one was cut off.
      if (now - when > std::chrono::seconds(stale_seconds) && fs::remove(entry.path(), entry_ec)) {
        ++removed;
      }
    } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0) {
      atlases.emplace_back(when, entry.path());
    }
  }
  if (static_cast<int>(atlases.size()) > keep) {
    std::sort(atlases.begin(), atlases.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = static_cast<std::size_t>(std::max(keep, 0)); i < atlases.size(); ++i) {
      std::error_code remove_ec;
      if (fs::remove(atlases[i].second, remove_ec)) ++removed;
    }
  }
  return removed;
}

bool renderGlyphCache(GlyphAtlas& atlas, int glyph_cell, const FontChoice& font,
                      const AtlasBuildOptions& options, AtlasBuildReport* report) {
  AtlasBuildReport local;
  AtlasBuildReport& rep = report ? *report : local;
  rep = AtlasBuildReport{};
  glyph_cell = clampGlyphCell(glyph_cell);
  const std::optional<FontFile> file = resolveFont(font.name, font.bold);
  if (!file) {
    makeAtlas(atlas, glyph_cell);
    return true;
  }
  rep.font_path = file->path;
  const int pixel_size = fontPixelSize(font.size, font.dpi);
  if (const std::optional<GlyphRasteriser> r = openRasteriser(*file, pixel_size)) {
    glyph_cell = atlasCellFor(glyph_cell, *r);
  }

  std::optional<AtlasCacheKey> key;
  std::string cache_path;
  if (!options.cache_dir.empty()) {
    key = keyFor(*file, pixel_size, glyph_cell, font.bold);
    if (key) {
      cache_path = atlasCachePath(options.cache_dir, *key);
      tidyAtlasCache(options.cache_dir);
      if (!loadAtlasCache(cache_path, *key, atlas)) {
        rep.from_cache = true;
        // Marks it recently used, so that tidying keeps it.
        std::error_code ec;
        std::filesystem::last_write_time(cache_path, std::filesystem::file_time_type::clock::now(),
                                         ec);
        return false;
      }
    }
  }

  makeAtlas(atlas, glyph_cell);
  const int rendered = renderAtlasCells(atlas, *file, pixel_size, options.threads);
  if (rendered < 0) return true;
  rep.glyphs = rendered;
  if (key) {
    rep.cache_written = !saveAtlasCache(cache_path, *key, atlas);
    tidyAtlasCache(options.cache_dir);
  }
  return false;
}

}  // namespace velm
