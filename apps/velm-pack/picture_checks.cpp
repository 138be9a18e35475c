/*
 * Gathers, once per archive being written, what the packer needs to warn about pictures, and then
 * checks each picture against it. pictureChecksFor reads the engine configuration for the screen
 * size, and the "_sprset" script in vl_scr.vlm for the sprite picture names; both files are looked
 * up beside the output archive. Its result is then passed read-only to pictureWarnings for every
 * picture. A file that is missing or unreadable leaves its field empty, which turns the matching
 * check off instead of failing the pack.
 */
#include "picture_checks.h"

#include <filesystem>

#include "archive/script_archive.h"
#include "config/engine_config.h"
#include "platform/cp932.h"
#include "platform/files.h"

namespace velm {

namespace {

namespace fs = std::filesystem;

// System pictures drawn over the scene: name plate, choice plates,
// click-wait icon and quick buttons.
bool isPlate(const std::string& upper) {
  // Expects a name that is already upper-cased; rfind with position 0 is a prefix test, so any
  // name starting with SYS_QB (SYS_QB1, SYS_QBSAVE) counts as a quick button.
  return upper == "SYS_NP" || upper == "SYS_SEL" || upper == "SYS_SEL2" || upper == "SYS_CLICKW" ||
         upper.rfind("SYS_QB", 0) == 0;
}

bool fullyOpaque(const Picture& p) {
  // Reads every fourth byte from index 3 as the alpha of 4-byte pixels; a picture with no pixels
  // counts as fully opaque.
  for (std::size_t i = 3; i < p.pixels.size(); i += 4) {
    if (p.pixels[i] != 255) return false;
  }
  return true;
}

// Picture names of the part lines of "_sprset" in a script archive.
std::set<std::string> spritePictures(const std::string& script_archive) {
  std::set<std::string> names;
  std::optional<Bytes> file = readFile(script_archive);
  // An absent archive gives an empty set, so no picture is treated as a sprite part.
  if (!file) return names;
  std::vector<std::string> reports;
  ArchiveDirectory dir = readScriptArchive(*file, reports);
  for (const ArchiveEntry& e : dir.entries) {
    // Only the first entry named _SPRSET, in any letter case, is read; the break after the loop
    // body stops at it.
    if (!equalsIgnoreAsciiCase(e.name, "_SPRSET")) continue;
    std::string error;
    std::optional<CompiledScript> s = unpackCompiledScript(archiveEntryData(*file, e), error);
    // A script that fails to unpack ends the search with whatever was collected, which is nothing.
    if (!s) break;
    for (const std::string& line : s->strings) {
      if (line.empty() || line[0] == '#') continue;
      // The name is the text before the first ',' or ':', or the whole line when neither occurs; "
      // face01 : 0,0" trims to "face01" and is stored as "FACE01".
      std::string name = line.substr(0, line.find_first_of(",:"));
      while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
      while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(0, 1);
      // Upper-cased so lookups with the caller's upper_name match regardless of the case in the
      // script.
      if (!name.empty()) names.insert(upperAscii(name));
    }
    break;
  }
  return names;
}

}  // namespace

PictureChecks pictureChecksFor(const std::string& out_path, const std::string& config_path) {
  PictureChecks checks;
  std::error_code ec;
  // The error code is not checked; on failure absolute() yields an empty path, so both files are
  // then looked up relative to the working directory.
  const fs::path folder = fs::absolute(out_path, ec).parent_path();
  checks.config_path = config_path.empty()
                           ? resolvePathIgnoringCase((folder / "_CONFIG.VLM").string())
                           : config_path;
  // The configuration is read only up to 1 MiB (1 << 20 bytes).
  if (std::optional<Bytes> bytes = readFile(checks.config_path, 1 << 20)) {
    const EngineConfig c = parseEngineConfig(*bytes);
    // A zero or negative size leaves screen unset, which disables the size warning.
    if (c.screen_width > 0 && c.screen_height > 0) {
      checks.screen = std::pair{c.screen_width, c.screen_height};
    }
  }
  checks.sprite_pictures =
      spritePictures(resolvePathIgnoringCase((folder / "vl_scr.vlm").string()));
  return checks;
}

std::vector<std::string> pictureWarnings(const PictureChecks& checks, const std::string& upper_name,
                                         const Picture& picture) {
  std::vector<std::string> warnings;
  if (checks.screen &&
      (picture.width > checks.screen->first || picture.height > checks.screen->second)) {
    warnings.push_back("is " + std::to_string(picture.width) + "x" +
                       std::to_string(picture.height) + ", larger than the game's picture size " +
                       std::to_string(checks.screen->first) + "x" +
                       std::to_string(checks.screen->second) + " (" + checks.config_path + ")");
  }
  const bool sprite = checks.sprite_pictures.count(upper_name) != 0;
  // A sprite name wins over the plate test for the message wording, so a name that is both is
  // reported as a _sprset part.
  if ((sprite || isPlate(upper_name)) && fullyOpaque(picture)) {
    warnings.push_back(std::string("has no transparent pixel, but it is drawn over the scene as ") +
                       (sprite ? "part of a sprite or face (_sprset)" : "a plate or button") +
                       ": save it with an alpha channel, or it shows as a box");
  }
  return warnings;
}

}  // namespace velm
