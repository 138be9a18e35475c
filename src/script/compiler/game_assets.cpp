/*
 * Looks up the assets a script names in a built game folder. openGameAssets opens the archive
 * catalogue once, drops the reports about the script archive and reads _CONFIG.VLM; the lookups
 * then take the result by const reference. Voices and effects are searched through the catalogue's
 * three path prefixes, both as loose .ogg files and as entries of a resource archive named after
 * each prefix's folder. Pictures and music use the catalogue's own lookups.
 */
#include "script/compiler/game_assets.h"

#include <cstdio>
#include <filesystem>

#include "archive/archive_format.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "script/compiler/compiler.h"

namespace velm {

namespace {

// Tries the prefixes in order and skips empty ones; the first prefix whose path is located wins. A
// path that platformPathInside rejects ends the search with false at once, before any later prefix
// is tried. The reports of locatePlatformFile are collected and dropped.
bool platformFileFound(const GameAssets& game, const std::array<std::string, 3>& prefixes,
                       std::string_view name) {
  std::vector<std::string> reports;
  for (const std::string& prefix : prefixes) {
    if (prefix.empty()) continue;
    const std::string path = prefix + std::string(name) + ".ogg";
    if (!platformPathInside(game.catalogue, path)) return false;
    if (locatePlatformFile(game.catalogue, path, reports)) return true;
  }
  return false;
}

// Names of the ".ogg" files in the folders of the prefixes ("vl_cv\\"),
// and in the resource archives of the same names.
std::vector<std::string> platformNames(const GameAssets& game,
                                       const std::array<std::string, 3>& prefixes) {
  std::vector<std::string> names;
  auto add = [&names](std::string file) {
    // Only names longer than the four characters of ".ogg" count. The extension is compared
    // upper-cased, so ".Ogg" matches too. The name keeps its own case, and a name found both loose
    // and in the archive is listed twice.
    if (file.size() > 4 && upperCp932(file.substr(file.size() - 4)) == ".OGG") {
      names.push_back(file.substr(0, file.size() - 4));
    }
  };
  for (const std::string& prefix : prefixes) {
    if (prefix.size() < 2) continue;
    const std::string folder = prefix.substr(0, prefix.size() - 1);
    // With the error-code overloads, a missing or unreadable folder ends the loop without
    // throwing, and the archive is still tried.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(hostPath(game.catalogue, folder), ec), end;
         !ec && it != end; it.increment(ec)) {
      add(it->path().filename().string());
    }
    std::vector<std::string> reports;
    if (std::optional<ArchiveDirectory> dir = readArchiveDirectory(
            ArchiveKind::kResource, hostPath(game.catalogue, folder + ".vlm"), reports)) {
      for (const ArchiveEntry& e : dir->entries) add(e.name);
    }
  }
  return names;
}

}  // namespace

std::vector<std::string> voiceNames(const GameAssets& game) {
  return platformNames(game, game.catalogue.voice_prefixes);
}

std::vector<std::string> effectNames(const GameAssets& game) {
  return platformNames(game, game.catalogue.effect_prefixes);
}

GameAssets openGameAssets(const std::string& game_dir) {
  GameAssets game;
  game.catalogue.game_dir = game_dir;
  std::vector<std::string> reports;
  openArchives(game.catalogue, reports);
  for (const std::string& r : reports) {
    // The script archive is what "velmc build" makes from these sources.
    if (r.rfind("vl_scr", 0) == 0) continue;
    game.problems.push_back(r);
  }
  // Pictures count as present when either the first picture archive or the second one has a path
  // after opening.
  game.pictures_present =
      !game.catalogue.pictures[0].path.empty() || !game.catalogue.second_pictures.path.empty();
  // The configuration name is matched ignoring letter case and read with a limit of 1 << 20 bytes.
  // When readFile gives nothing, config stays empty and a problem is recorded.
  const std::string config_path = resolvePathIgnoringCase(joinPath(game_dir, "_CONFIG.VLM"));
  if (std::optional<Bytes> bytes = readFile(config_path, 1 << 20)) {
    game.config = parseEngineConfig(*bytes);
  } else {
    game.problems.push_back(
        "_CONFIG.VLM: not found; the system pictures and the text grid are "
        "not checked");
  }
  return game;
}

bool pictureInArchives(const GameAssets& game, std::string_view name) {
  return pictureExists(game.catalogue, name, {}, {});
}

std::optional<std::pair<int, int>> pictureSize(const GameAssets& game, std::string_view name) {
  std::vector<std::string> reports;
  // The whole picture is decoded just to learn its size, and the decoding reports are dropped.
  std::optional<Picture> picture = readPicture(game.catalogue, name, reports);
  if (!picture) return std::nullopt;
  return std::pair{picture->width, picture->height};
}

bool voiceFound(const GameAssets& game, std::string_view name) {
  return platformFileFound(game, game.catalogue.voice_prefixes, name);
}

bool effectFound(const GameAssets& game, std::string_view name) {
  return platformFileFound(game, game.catalogue.effect_prefixes, name);
}

bool musicTrackFound(const GameAssets& game, int track) {
  if (game.catalogue.music_opened) return startMusicTrack(game.catalogue, track).has_value();
  char file[32];
  std::snprintf(file, sizeof file, "BGM%02d.OGG", track);
  for (const std::string folder : {"vl_bgm\\", ""}) {
    if (fileExists(hostPath(game.catalogue, folder + file))) return true;
  }
  return false;
}

std::pair<int, int> textGrid(const EngineConfig& config) {
  // Layout b is used only when window_style is 1; any other value selects layout a.
  const WindowLayout& w = config.window_style == 1 ? config.window_b : config.window_a;
  if (config.derive_text_grid != 0) {
    // Columns are the text area width over the character width, minus one; rows are the text area
    // height minus 10, over the line height. For example, 640/32-1 gives 19 columns and
    // (130-10)/30 gives 4 rows. A size of zero or less gives 0 rather than a division by zero.
    const int columns = w.charWidth > 0 ? w.textAreaWidth / w.charWidth - 1 : 0;
    const int rows = w.lineHeight > 0 ? (w.textAreaHeight - 10) / w.lineHeight : 0;
    return {columns, rows};
  }
  return {w.lineColumns, w.lineRows};
}

}  // namespace velm
