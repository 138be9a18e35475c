// The archive catalogue: the directories of the game's script, picture and
// music archives, read once at start-up, and the lookups by name. Voices,
// effects, movies and animations are reached through path prefixes that
// resolve to a plain folder ("vl_cv/...") or to a resource archive of the
// same name ("vl_cv.vlm").
//
// Paths kept here are spelled as the engine names them: a bare file name
// (relative to the game directory) or the alternative data directory, a
// backslash and the file name. hostPath() turns them into paths of this
// system. Every operation appends what went wrong to the `reports` list its
// caller passes (the engine's own report list).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/picture_codec.h"
#include "archive/script_archive.h"

namespace velm {

inline constexpr int kScriptVolumeCount = 3;
inline constexpr int kPictureVolumeCount = 4;
inline constexpr int kPlatformVolumeCount = 3;
inline constexpr int kInterpreterSlotCount = 4;

// The catalogue of one archive file.
struct CatalogueVolume {
  std::string path;                // engine path; empty: no file
  std::vector<std::string> names;  // upper-cased, directory order
  std::vector<std::uint32_t> offsets;
  std::vector<std::uint32_t> sizes;
  std::vector<std::uint32_t> read_bases;  // script volumes only
  // Position of the first entry of each name: a lookup costs the same in a
  // game of twenty thousand pictures as in one of twenty.
  std::unordered_map<std::string, std::uint32_t> first_of;
};

struct ArchiveCatalogue {
  // Set by the caller before openArchives.
  std::string game_dir;         // "" = the current directory
  std::string alternative_dir;  // "" = none (registry value "CDDir")

  // Built by openArchives and not changed afterwards.
  std::array<CatalogueVolume, kScriptVolumeCount> scripts;
  std::array<CatalogueVolume, kPictureVolumeCount> pictures;
  CatalogueVolume second_pictures;  // "vl_jpg.vlm"
  CatalogueVolume music;            // "vl_bgm.vlm"
  bool music_opened = false;
  // Path prefixes of the platform archives: the archive's path without
  // ".vlm", then a backslash ("vl_cv\" or ALT "\vl_cv\").
  std::string movie_prefix;
  std::string animation_prefix;
  std::array<std::string, kPlatformVolumeCount> voice_prefixes;
  std::array<std::string, kPlatformVolumeCount> effect_prefixes;
};

// Builds the catalogue. Returns true (failed) when the first script volume or
// the first picture volume cannot be opened. Volumes with a wrong magic are
// empty; damaged directories and entries are skipped with a report.
bool openArchives(ArchiveCatalogue& catalogue, std::vector<std::string>& reports);

// A compiled script found by name, taken apart for an interpreter slot.
struct LoadedScript {
  CompiledScript script;
  // The read base to install: set only for slot 0; loads into other slots
  // leave the interpreter's read base alone.
  std::optional<std::uint32_t> read_base;
  int volume = 0;  // the script volume it came from
};

// Finds a script by name (letters a-z compared without case; the highest
// volume wins, the first entry within a volume) and unpacks it for `slot`
// (0-3). nullopt when no volume holds it or its image is damaged (reported).
std::optional<LoadedScript> loadCompiledScript(const ArchiveCatalogue& catalogue,
                                               std::string_view name, int slot,
                                               std::vector<std::string>& reports);

// Finds and decodes a picture: the second picture archive first, then the
// picture volumes from the highest down. nullopt when it is nowhere, or when
// the entry is damaged (reported). Entries of the second picture archive are
// decoded as PNG when they carry the PNG signature, otherwise as compressed
// pictures like every other picture entry.
std::optional<Picture> readPicture(const ArchiveCatalogue& catalogue, std::string_view name,
                                   std::vector<std::string>& reports,
                                   const PictureLimits& limits = {});

// Whether a picture name can be shown: composites ("#...") when a line of the
// sprite or background rule list equals the name (letter case of a-z
// ignored), solid colours ("S" and three more characters), otherwise when a
// picture archive holds the name. No decoding.
bool pictureExists(const ArchiveCatalogue& catalogue, std::string_view name,
                   const std::vector<std::string>& sprite_rules,
                   const std::vector<std::string>& background_rules);

// Where a resource lies: a file of this system, and the byte range in it.
struct ResourceLocation {
  std::string path;  // host path, ready for open()
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// Locates music track n (entry "M%02d" of the music archive, first match) for
// the music stream. nullopt (failed) when the music archive was not opened or
// does not hold the track.
std::optional<ResourceLocation> startMusicTrack(const ArchiveCatalogue& catalogue, int track);

// Whether an engine path built from a platform-archive prefix and a name
// from a script or an archive stays inside the game's folders: apart from
// the alternative data directory in front, it must be relative and hold no
// "." or ".." component and no empty one (a leading or doubled separator),
// with '\\' and '/' both counting as separators.
bool platformPathInside(const ArchiveCatalogue& catalogue, std::string_view engine_path);

// Locates a file named through a platform-archive prefix, for example the
// first voice prefix + "A001.ogg": a plain file when it exists (letter case
// of a-z ignored, backslashes accepted), otherwise the entry of that name
// (case ignored) in the resource archive named by the folder + ".vlm".
// A path that platformPathInside refuses is reported and not looked up.
std::optional<ResourceLocation> locatePlatformFile(const ArchiveCatalogue& catalogue,
                                                   std::string_view engine_path,
                                                   std::vector<std::string>& reports);

// Reads the bytes of a located resource; nullopt when the file changed or
// vanished since.
std::optional<Bytes> readResource(const ResourceLocation& location);

// The path of this system for an engine path: backslashes become '/',
// relative paths are taken from the game directory, and letter case of each
// component is matched against the disk.
std::string hostPath(const ArchiveCatalogue& catalogue, std::string_view engine_path);

}  // namespace velm
