/*
 * Reads and writes the 2048-byte configuration file by running visitConfigFields with a reader or
 * a writer visitor, so both follow the same offsets and types. After parsing, it derives the
 * screen size, sprite baseline and names. loadEngineConfig parses first and then overlays per-user
 * registry values under the effective key and section. The file also tests whether config-screen
 * controls exist and whether a point lies in a rectangle.
 */
#include "config/engine_config.h"

#include <cstdio>
#include <limits>
#include <type_traits>

#include "platform/cp932.h"
#include "platform/registry.h"

namespace velm {

bool rectContains(const ControlRect& r, int x, int y) {
  return r.x1 <= x && x < r.x2 && r.y1 <= y && y < r.y2;
}

bool configControlEnabled(const ConfigControls& controls, int n) {
  if (n < 1 || n > kConfigControlCount) return false;
  // Controls 72 and 73 exist whatever their stored rectangle holds.
  if (n == 72 || n == 73) return true;
  const ControlRect& r = controls.rect[static_cast<std::size_t>(n)];
  bool positive = r.x1 > 0 && r.y1 > 0 && r.x2 > 0 && r.y2 > 0;
  if (n >= 33 && n <= 48) {
    // Tag index is n − 33, so control 33 uses tag 0 and control 48 uses tag 15.
    return positive && !controls.character_tag[static_cast<std::size_t>(n - 33)].empty();
  }
  return positive;
}

namespace {

// Reads fields from the file's bytes; a byte past the end reads as zero.
struct FieldReader {
  const Bytes& f;

  // Out-of-range offsets read as zero, so a short file parses without a bounds check per field.
  std::uint8_t byte(std::size_t off) const { return off < f.size() ? f[off] : 0; }

  template <class T>
  T value(std::size_t off) const {
    if constexpr (sizeof(T) == 1) {
      return static_cast<T>(byte(off));
    } else {
      // Little-endian: bytes 0x34 0x12 give 0x1234, and for int16 the value 0xFFFF converts to −1.
      auto u = static_cast<std::uint16_t>(byte(off) | (byte(off + 1) << 8));
      return static_cast<T>(u);
    }
  }

  void text(const char*, const char*, std::size_t off, std::size_t width, std::string& s) const {
    s.clear();
    for (std::size_t i = 0; i < width; ++i) {
      std::uint8_t b = byte(off + i);
      if (b == 0) break;
      s.push_back(static_cast<char>(b));
    }
  }
  template <class T>
  void number(const char*, const char*, std::size_t off, T& v) const {
    v = value<T>(off);
  }
  template <class S>
  void numbers(const char*, const char*, std::size_t off, std::size_t stride, S vs) const {
    using T = typename S::value_type;
    for (std::size_t i = 0; i < vs.size(); ++i) vs[i] = value<T>(off + stride * i);
  }
  void rect(const char*, const char*, std::size_t off, ControlRect& r) const {
    r.x1 = value<std::int16_t>(off);
    r.y1 = value<std::int16_t>(off + 2);
    r.x2 = value<std::int16_t>(off + 4);
    r.y2 = value<std::int16_t>(off + 6);
  }
};

// Writes fields into a 2048-byte image.
struct FieldWriter {
  Bytes& f;

  template <class T>
  void put(std::size_t off, T v) {
    static_assert(std::is_integral_v<T>);
    // Going through uint16 stores a negative int16 as two's-complement bytes, e.g. −1 as FF FF; a
    // one-byte field keeps only the low byte.
    auto u = static_cast<std::uint16_t>(v);
    f[off] = static_cast<std::uint8_t>(u & 0xFF);
    if constexpr (sizeof(T) == 2) f[off + 1] = static_cast<std::uint8_t>(u >> 8);
  }

  void text(const char*, const char*, std::size_t off, std::size_t width, const std::string& s) {
    // Whole characters only, and no byte after an embedded zero: the
    // reader stops there anyway.
    std::size_t n = 0;
    while (n < s.size() && s[n] != '\0') {
      std::size_t len = charLength(s, n);
      // Stops before a character that would cross the field's end, so the rest of the field stays
      // zero.
      if (n + len > width) break;
      n += len;
    }
    for (std::size_t i = 0; i < n; ++i) f[off + i] = static_cast<std::uint8_t>(s[i]);
  }
  template <class T>
  void number(const char*, const char*, std::size_t off, const T& v) {
    put(off, v);
  }
  template <class S>
  void numbers(const char*, const char*, std::size_t off, std::size_t stride, S vs) {
    for (std::size_t i = 0; i < vs.size(); ++i) put(off + stride * i, vs[i]);
  }
  void rect(const char*, const char*, std::size_t off, const ControlRect& r) {
    put(off, r.x1);
    put(off + 2, r.y1);
    put(off + 4, r.x2);
    put(off + 6, r.y2);
  }
};

struct PictureSize {
  int width;
  int height;
};
// Indexed by size_code 0 to 3.
constexpr PictureSize kFixedSizes[4] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}};

}  // namespace

EngineConfig parseEngineConfig(const Bytes& file) {
  EngineConfig c;
  FieldReader reader{file};
  visitConfigFields(c, reader);

  // size_code 1 gives 800 × 600; 4 or more takes custom_width and custom_height as stored.
  if (c.size_code < 4) {
    c.screen_width = kFixedSizes[c.size_code].width;
    c.screen_height = kFixedSizes[c.size_code].height;
  } else {
    c.screen_width = c.custom_width;
    c.screen_height = c.custom_height;
  }
  // The arithmetic is done in int; baseline_percent 90 on a 600-pixel screen gives 540.
  c.sprite.spriteBaseline = c.sprite.baseline_percent * c.screen_height / 100;
  c.names = c.default_names;
  return c;
}

Bytes encodeEngineConfig(const EngineConfig& config) {
  Bytes out(kConfigFileSize, 0);
  FieldWriter writer{out};
  visitConfigFields(config, writer);
  return out;
}

EngineConfigLoad loadEngineConfig(const Bytes& file, const Registry& registry,
                                  EngineConfig& config) {
  config = parseEngineConfig(file);
  EngineConfigLoad load;
  load.font_size = config.font_size;
  // Empty key and section fields fall back to the game name and title.
  load.registry_key = config.registry_key.empty() ? config.game_name : config.registry_key;
  load.registry_section =
      config.registry_section.empty() ? config.game_title : config.registry_section;
  const std::string key_path = "Software\\" + load.registry_key;

  for (std::size_t i = 0; i < 4; ++i) {
    char value_name[16];
    std::snprintf(value_name, sizeof value_name, "NAME%d", static_cast<int>(i));
    // The current name is passed along; any result that differs from it replaces it and sets
    // names_changed.
    std::string name =
        registryString(registry, key_path, load.registry_section, value_name, config.names[i]);
    if (name != config.names[i]) {
      config.names[i] = name;
      load.names_changed = 1;
    }
  }
  config.font_name = registryString(registry, key_path, load.registry_section, "FONT", "");
  config.alt_data_dir = registryString(registry, key_path, load.registry_section, "CDDir", "");

  load.setting_g67 = config.g67_default;
  // These two first-run settings are constants, not values taken from the file.
  load.setting_g69 = 127;
  load.setting_g58 = 100;
  return load;
}

}  // namespace velm
