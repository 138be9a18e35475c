/*
 * Builds a catalogue of the game's archives once and answers lookups from it. openArchives must
 * run first: it reads each archive's directory into a CatalogueVolume, keyed by upper-cased entry
 * name, and works out the path prefixes of the platform archives. Scripts, pictures and music
 * tracks are then looked up by name against those maps, and the matching byte range is read from
 * the archive file. Platform files are resolved on each request, either as a plain file or as an
 * entry of a folder-named archive. Every engine path goes through hostPath before the disk is
 * touched, and problems are appended to the caller's reports list.
 */
#include "archive/catalogue.h"

#include <cstdio>
#include <filesystem>

#include "archive/png_io.h"
#include "archive/resource_archive.h"
#include "platform/cp932.h"

namespace velm {

namespace {

std::string volumeName(std::string_view stem, int index) {
  return volumeFileName(stem, static_cast<std::size_t>(index));
}

bool isFile(const ArchiveCatalogue& c, const std::string& engine_path) {
  return fileExists(hostPath(c, engine_path));
}

// The engine path of an archive file: the game directory's copy when it is
// there, else the alternative directory's; nullopt when neither has it.
std::optional<std::string> locateArchiveFile(const ArchiveCatalogue& c, const std::string& name,
                                             bool allow_alternative) {
  // The game directory's copy is tried first, so it shadows one of the same name in the
  // alternative directory.
  if (isFile(c, name)) return name;
  if (allow_alternative && !c.alternative_dir.empty()) {
    std::string alt = c.alternative_dir + "\\" + name;
    if (isFile(c, alt)) return alt;
  }
  return std::nullopt;
}

void fillVolume(const ArchiveCatalogue& c, CatalogueVolume& volume, ArchiveKind kind,
                std::vector<std::string>& reports, bool& opened) {
  // Cleared first so that a failed directory read leaves the caller's flag false; openArchives
  // tests it straight after each call.
  opened = false;
  auto dir = readArchiveDirectory(kind, hostPath(c, volume.path), reports);
  if (!dir) return;
  opened = true;
  for (const auto& e : dir->entries) {
    volume.names.push_back(upperAscii(e.name));
    // try_emplace keeps the earliest index of a repeated name. For directory names A, B, A,
    // first_of becomes {A:0, B:1}, so lookups never reach the later duplicate.
    volume.first_of.try_emplace(volume.names.back(),
                                static_cast<std::uint32_t>(volume.names.size() - 1));
    volume.offsets.push_back(e.offset);
    volume.sizes.push_back(e.size);
    // read_bases is filled only for script volumes, so it is parallel to names only there.
    if (kind == ArchiveKind::kScript) volume.read_bases.push_back(e.read_base);
  }
}

// Index of the first entry named `upper` in a volume, or -1.
int findEntry(const CatalogueVolume& v, const std::string& upper) {
  const auto it = v.first_of.find(upper);
  return it == v.first_of.end() ? -1 : static_cast<int>(it->second);
}

std::optional<Bytes> readEntry(const ArchiveCatalogue& c, const CatalogueVolume& v, int index,
                               std::vector<std::string>& reports) {
  auto data = readFileRange(hostPath(c, v.path), v.offsets[index], v.sizes[index]);
  // The entry is named in the report because the caller returns nullopt without saying why.
  if (!data) reports.push_back(v.path + ": cannot read entry " + v.names[index]);
  return data;
}

// The folder prefix of a platform archive: game directory when its folder or
// archive is there, else the alternative directory when it is there.
std::string platformPrefix(const ArchiveCatalogue& c, const std::string& archive_name) {
  // Drops the last four characters, the ".vlm" extension: "vl_ogm.vlm" gives "vl_ogm".
  const std::string stem = archive_name.substr(0, archive_name.size() - 4);
  auto present = [&](const std::string& engine_stem) {
    return directoryExists(hostPath(c, engine_stem)) || isFile(c, engine_stem + ".vlm");
  };
  if (!present(stem) && !c.alternative_dir.empty()) {
    const std::string alt = c.alternative_dir + "\\" + stem;
    if (present(alt)) return alt + "\\";
  }
  // When neither location has the folder or archive, the game-directory prefix is still returned;
  // lookups through it then find nothing.
  return stem + "\\";
}

}  // namespace

std::string hostPath(const ArchiveCatalogue& catalogue, std::string_view engine_path) {
  // The CP932 bytes become UTF-8 before backslashes are replaced, so a double-byte character whose
  // second byte equals '\\' is not split. When the conversion fails, the raw bytes are used.
  std::string path = cp932ToUtf8(engine_path).value_or(std::string(engine_path));
  for (char& ch : path) {
    if (ch == '\\') ch = '/';
  }
  if (path.empty() || path[0] != '/') {
    // With an empty game_dir the relative path stays relative, that is, relative to the current
    // directory.
    path = catalogue.game_dir.empty() ? path : joinPath(catalogue.game_dir, path);
  }
  return resolvePathIgnoringCase(path);
}

bool openArchives(ArchiveCatalogue& c, std::vector<std::string>& reports) {
  bool failed = false;
  bool opened = false;
  for (int i = 0; i < kScriptVolumeCount; ++i) {
    CatalogueVolume& v = c.scripts[i];
    // Each volume is reset before it is filled, so opening again leaves no entries from an earlier
    // run.
    v = {};
    auto path = locateArchiveFile(c, volumeName("vl_scr", i), true);
    if (!path) {
      // Only volume 0 is required; a missing higher volume is skipped without a report.
      if (i == 0) {
        reports.push_back("vl_scr.vlm: script archive not found");
        failed = true;
      }
      continue;
    }
    v.path = *path;
    fillVolume(c, v, ArchiveKind::kScript, reports, opened);
    // `opened` is shared by every fillVolume call, so it must be read right after the call that
    // set it.
    if (i == 0 && !opened) failed = true;
  }
  for (int i = 0; i < kPictureVolumeCount; ++i) {
    CatalogueVolume& v = c.pictures[i];
    v = {};
    auto path = locateArchiveFile(c, volumeName("vl_gra", i), true);
    if (!path) {
      if (i == 0) {
        reports.push_back("vl_gra.vlm: picture archive not found");
        failed = true;
      }
      continue;
    }
    v.path = *path;
    fillVolume(c, v, ArchiveKind::kResource, reports, opened);
    if (i == 0 && !opened) failed = true;
    // An opened but empty picture volume is reported, yet it does not make openArchives fail.
    if (opened && v.names.empty()) reports.push_back(v.path + ": holds no pictures");
  }
  c.second_pictures = {};
  // Passing false means the second picture archive is looked for in the game directory only.
  if (auto path = locateArchiveFile(c, "vl_jpg.vlm", false)) {
    c.second_pictures.path = *path;
    fillVolume(c, c.second_pictures, ArchiveKind::kResource, reports, opened);
  }
  c.music = {};
  c.music_opened = false;
  if (auto path = locateArchiveFile(c, "vl_bgm.vlm", true)) {
    c.music.path = *path;
    fillVolume(c, c.music, ArchiveKind::kMusic, reports, c.music_opened);
  }
  // Prefixes are always computed, even when no folder or archive exists yet; see platformPrefix.
  c.movie_prefix = platformPrefix(c, "vl_ogm.vlm");
  for (int i = 0; i < kPlatformVolumeCount; ++i) {
    c.voice_prefixes[i] = platformPrefix(c, volumeName("vl_cv", i));
    c.effect_prefixes[i] = platformPrefix(c, volumeName("vl_se", i));
  }
  c.animation_prefix = platformPrefix(c, "vl_anim.vlm");
  return failed;
}

std::optional<LoadedScript> loadCompiledScript(const ArchiveCatalogue& c, std::string_view name,
                                               int slot, std::vector<std::string>& reports) {
  if (slot < 0 || slot >= kInterpreterSlotCount) {
    reports.push_back("script " + std::string(name) + ": no interpreter slot " +
                      std::to_string(slot));
    return std::nullopt;
  }
  const std::string upper = upperAscii(name);
  // Searches from the highest volume down, so a script in a later volume overrides one of the same
  // name in an earlier volume.
  for (int vol = kScriptVolumeCount - 1; vol >= 0; --vol) {
    const CatalogueVolume& v = c.scripts[vol];
    const int index = findEntry(v, upper);
    if (index < 0) continue;
    auto image = readEntry(c, v, index, reports);
    // A damaged entry ends the search; lower volumes are not tried as a fallback.
    if (!image) return std::nullopt;
    std::string error;
    auto script = unpackCompiledScript(*image, error);
    if (!script) {
      reports.push_back(v.path + ": script " + upper + ": " + error);
      return std::nullopt;
    }
    LoadedScript loaded{std::move(*script), std::nullopt, vol};
    // Only slot 0 carries a read base; index is valid in read_bases because script volumes fill
    // it.
    if (slot == 0) loaded.read_base = v.read_bases[index];
    return loaded;
  }
  reports.push_back("script " + upper + " not found");
  return std::nullopt;
}

std::optional<Picture> readPicture(const ArchiveCatalogue& c, std::string_view name,
                                   std::vector<std::string>& reports, const PictureLimits& limits) {
  const std::string upper = upperAscii(name);
  const CatalogueVolume* volume = nullptr;
  int index = findEntry(c.second_pictures, upper);
  if (index >= 0) {
    volume = &c.second_pictures;
  } else {
    // The `!volume` condition stops the loop at the highest volume that holds the name.
    for (int vol = kPictureVolumeCount - 1; vol >= 0 && !volume; --vol) {
      index = findEntry(c.pictures[vol], upper);
      if (index >= 0) volume = &c.pictures[vol];
    }
  }
  // A missing picture is not reported, unlike a missing script.
  if (!volume) return std::nullopt;
  auto entry = readEntry(c, *volume, index, reports);
  if (!entry) return std::nullopt;
  std::string error;
  std::optional<Picture> picture;
  // The PNG decoder is used only for entries of the second archive that carry the PNG signature.
  if (volume == &c.second_pictures && isPng(*entry)) {
    picture = decodePng(*entry, error, limits);
  } else {
    picture = decodePicture(*entry, error, limits);
  }
  if (!picture) reports.push_back(volume->path + ": picture " + upper + ": " + error);
  return picture;
}

bool pictureExists(const ArchiveCatalogue& c, std::string_view name,
                   const std::vector<std::string>& sprite_rules,
                   const std::vector<std::string>& background_rules) {
  if (name.empty()) return false;
  if (name[0] == '#') {
    for (const auto* list : {&sprite_rules, &background_rules}) {
      for (const auto& line : *list) {
        if (equalsIgnoreAsciiCase(line, name)) return true;
      }
    }
    return false;
  }
  const std::string upper = upperAscii(name);
  // Any four-character name starting with 'S' counts as present without a lookup; for example
  // "s123" becomes "S123".
  if (upper.size() == 4 && upper[0] == 'S') return true;
  if (findEntry(c.second_pictures, upper) >= 0) return true;
  for (const auto& v : c.pictures) {
    if (findEntry(v, upper) >= 0) return true;
  }
  return false;
}

std::optional<ResourceLocation> startMusicTrack(const ArchiveCatalogue& c, int track) {
  if (!c.music_opened) return std::nullopt;
  char name[16];
  // Track 7 gives "M07"; track 123 gives "M123", since %02d only pads.
  std::snprintf(name, sizeof name, "M%02d", track);
  const int index = findEntry(c.music, name);
  if (index < 0) return std::nullopt;
  // The host path is computed again on each call rather than stored.
  return ResourceLocation{hostPath(c, c.music.path), c.music.offsets[index], c.music.sizes[index]};
}

bool platformPathInside(const ArchiveCatalogue& c, std::string_view engine_path) {
  std::string_view rest = engine_path;
  // The alternative directory is stripped only when it matches exactly and is followed by a
  // backslash, so "ALTX\\..." keeps its first component.
  if (!c.alternative_dir.empty() && rest.size() > c.alternative_dir.size() &&
      rest.substr(0, c.alternative_dir.size()) == c.alternative_dir &&
      rest[c.alternative_dir.size()] == '\\') {
    rest.remove_prefix(c.alternative_dir.size() + 1);
  }
  // Split at both separators, as hostPath does after the translation (in
  // UTF-8, so that the second byte of a double-byte character is no
  // separator): an empty component is a leading or doubled separator.
  const std::string utf8 = cp932ToUtf8(rest).value_or(std::string(rest));
  // From here on, rest views utf8, which lives until the function returns.
  rest = utf8;
  std::size_t from = 0;
  for (;;) {
    const std::size_t cut = rest.find_first_of("\\/", from);
    const std::string_view part =
        rest.substr(from, cut == std::string_view::npos ? std::string_view::npos : cut - from);
    // For example, "vl_cv\\A001.ogg" passes, but "\\x", "a\\\\b", "a\\..\\b" and a trailing
    // separator each yield an empty or dot component and are refused. An empty path is refused as
    // well.
    if (part.empty() || part == "." || part == "..") return false;
    if (cut == std::string_view::npos) return true;
    from = cut + 1;
  }
}

std::optional<ResourceLocation> locatePlatformFile(const ArchiveCatalogue& c,
                                                   std::string_view engine_path,
                                                   std::vector<std::string>& reports) {
  if (!platformPathInside(c, engine_path)) {
    reports.push_back(std::string(engine_path) + ": refused, the name leaves the game's folders");
    return std::nullopt;
  }
  std::string path(engine_path);
  for (char& ch : path) {
    // Both separators become backslashes so that the rfind loop below sees every folder boundary.
    if (ch == '/') ch = '\\';
  }
  const std::string direct = hostPath(c, path);
  if (fileExists(direct)) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(direct, ec);
    // A size error gives nullopt with no report and no fallback to an archive.
    if (ec) return std::nullopt;
    return ResourceLocation{direct, 0, static_cast<std::uint64_t>(size)};
  }
  // From the deepest folder up: folder + ".vlm" holding the rest of the path.
  for (std::size_t cut = path.rfind('\\'); cut != std::string::npos && cut > 0;
       cut = path.rfind('\\', cut - 1)) {
    const std::string archive = hostPath(c, path.substr(0, cut) + ".vlm");
    if (!fileExists(archive)) continue;
    auto dir = readArchiveDirectory(ArchiveKind::kResource, archive, reports);
    if (!dir) continue;
    const std::string want = upperAscii(path.substr(cut + 1));
    for (const auto& e : dir->entries) {
      std::string name = e.name;
      for (char& ch : name) {
        // Entry names may use '/', so they are normalised to match the backslashed `want`.
        if (ch == '/') ch = '\\';
      }
      if (upperAscii(name) == want) return ResourceLocation{archive, e.offset, e.size};
    }
    if (cut == 0) break;
  }
  return std::nullopt;
}

std::optional<Bytes> readResource(const ResourceLocation& location) {
  // No report is made here; the caller decides what a failed read means.
  return readFileRange(location.path, location.offset, location.size);
}

}  // namespace velm
