// What the checker knows of a built game folder: its archives (pictures,
// music, voices and effects) and its engine configuration, so that the
// names a script uses can be looked up before the game runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/catalogue.h"
#include "config/engine_config.h"

namespace velm {

struct GameAssets {
  ArchiveCatalogue catalogue;
  bool pictures_present = false;       // vl_gra.vlm opened (or vl_jpg.vlm)
  std::optional<EngineConfig> config;  // nullopt: no readable _CONFIG.VLM
  // Problems with the folder itself (a missing archive), in English.
  std::vector<std::string> problems;
};

// Opens the archives and reads the configuration of the game folder.
// Damaged archives are reported in `problems` and read as far as they go.
GameAssets openGameAssets(const std::string& game_dir);

// Whether a picture archive holds the name (letters a-z without case).
bool pictureInArchives(const GameAssets& game, std::string_view name);

// Width and height of an archive picture; nullopt when it is missing or
// cannot be decoded.
std::optional<std::pair<int, int>> pictureSize(const GameAssets& game, std::string_view name);

// Whether a voice or an effect NAME.ogg is in one of its folders or archives.
bool voiceFound(const GameAssets& game, std::string_view name);
bool effectFound(const GameAssets& game, std::string_view name);

// The names (without ".ogg") of the voices or effects in their folders and
// archives, for suggestions.
std::vector<std::string> voiceNames(const GameAssets& game);
std::vector<std::string> effectNames(const GameAssets& game);

// Whether music track n can be played: entry "M%02d" of vl_bgm.vlm, or
// without that archive the Ogg file "BGM%02d.OGG" in vl_bgm/ or the game
// folder.
bool musicTrackFound(const GameAssets& game, int track);

// The message window's text grid of the configuration: full-width columns
// and rows of the layout set in use (derived from the text area when the
// configuration says so). {0, 0} without a configuration.
std::pair<int, int> textGrid(const EngineConfig& config);

}  // namespace velm
