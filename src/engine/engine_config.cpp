/*
 * Decodes the fixed layout of the configuration file: four zero-terminated text fields at fixed
 * offsets, then a screen size read as two signed little-endian 16-bit numbers that a size code can
 * replace.
 */
#include "engine/engine_config.h"

#include <cstring>

namespace velm {

namespace {

std::string textField(const Bytes& f, std::size_t off, std::size_t width) {
  std::string s;
  for (std::size_t i = 0; i < width && off + i < f.size() && f[off + i] != 0; ++i) {
    s.push_back(static_cast<char>(f[off + i]));
  }
  return s;
}

int s16(const Bytes& f, std::size_t off) {
  std::uint8_t lo = off < f.size() ? f[off] : 0;
  std::uint8_t hi = off + 1 < f.size() ? f[off + 1] : 0;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

}  // namespace

EngineConfig parseEngineConfig(const Bytes& f) {
  EngineConfig c;
  c.game_name = textField(f, 0, 64);
  c.game_title = textField(f, 64, 64);
  c.registry_key = textField(f, 128, 32);
  c.registry_section = textField(f, 160, 32);
  c.screen_width = s16(f, 512);
  c.screen_height = s16(f, 514);
  static constexpr int kSizes[4][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}};
  // Codes 0 to 3 pick a fixed size (code 2 gives 1024x768), and any other byte keeps the two
  // numbers; a file too short to reach byte 520 reads code 0, so 640x480.
  int code = 520 < f.size() ? f[520] : 0;
  if (code < 4) {
    c.screen_width = kSizes[code][0];
    c.screen_height = kSizes[code][1];
  }
  return c;
}

}  // namespace velm
