// What velm-pack says about the pictures it packs: pictures larger than the
// game's picture size, and pictures without a transparent pixel where the
// engine draws them over the scene (sprite and face parts, plates, buttons).
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "archive/picture_codec.h"

namespace velm {

struct PictureChecks {
  std::optional<std::pair<int, int>> screen;  // the game's picture size
  std::string config_path;                    // where it came from
  // Upper-cased names of the pictures the sprite rule list "_sprset" uses.
  std::set<std::string> sprite_pictures;
};

// Reads the configuration (`config_path`, or _CONFIG.VLM next to the
// archive being written) and the sprite rule list of the script archive
// vl_scr.vlm next to it; both are optional.
PictureChecks pictureChecksFor(const std::string& out_path, const std::string& config_path);

// The warnings for one picture (UTF-8, without the file name).
std::vector<std::string> pictureWarnings(const PictureChecks& checks, const std::string& upper_name,
                                         const Picture& picture);

}  // namespace velm
