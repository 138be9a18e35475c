// The game's configuration file "_CONFIG.VLM" (2048 bytes) and what the
// engine derives from it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace velm {

inline constexpr std::size_t kConfigFileSize = 2048;

struct EngineConfig {
  std::string game_name;
  std::string game_title;
  std::string registry_key;
  std::string registry_section;
  int screen_width = 640;
  int screen_height = 480;
};

// Reads the fields from the bytes of a configuration file; bytes past the end
// of a short file read as zero.
EngineConfig parseEngineConfig(const Bytes& file);

}  // namespace velm
