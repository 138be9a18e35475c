// libFuzzer target for the archive catalogue and its lookups. The input is
// split at the marker "#VLM#" into parts:
//   part 0: one byte whose bits move the archive files into the alternative
//           data directory, then the names to look up, one a line;
//   parts 1-10: the files vl_scr.vlm, vl_scr2.vlm, vl_scr3.vlm, vl_gra.vlm,
//           vl_gra2.vlm, vl_gra4.vlm, vl_jpg.vlm, vl_bgm.vlm, vl_cv.vlm and
//           vl_se2.vlm (a missing part: no such file).
// The files are written to a folder of this process, the catalogue is built
// over it, and every name is looked up as a script (each slot), a picture, a
// music track number and a voice and effect file; every resource found is read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "archive/catalogue.h"

namespace {

namespace fs = std::filesystem;
using namespace velm;

constexpr std::string_view kMarker = "#VLM#";
constexpr const char* kFiles[] = {"vl_scr.vlm",  "vl_scr2.vlm", "vl_scr3.vlm", "vl_gra.vlm",
                                  "vl_gra2.vlm", "vl_gra4.vlm", "vl_jpg.vlm",  "vl_bgm.vlm",
                                  "vl_cv.vlm",   "vl_se2.vlm"};
constexpr std::size_t kFileCount = sizeof kFiles / sizeof kFiles[0];
constexpr PictureLimits kLimits{16u << 20};

struct Folders {
  fs::path root;
  fs::path game;
  fs::path alternative;
};

const Folders& folders() {
  static const Folders f = [] {
    const fs::path root =
        fs::temp_directory_path() / ("velm-catalogue-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(root / "game");
    fs::create_directories(root / "alt");
    return Folders{root, root / "game", root / "alt"};
  }();
  static const int cleanup = std::atexit([] {
    std::error_code ec;
    fs::remove_all(folders().root, ec);
  });
  (void)cleanup;
  return f;
}

void writeWhole(const fs::path& path, std::string_view data) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f) != data.size()) std::abort();
  std::fclose(f);
}

// Names that stay inside the two folders: no absolute paths, no "..".
bool safeName(std::string_view name) {
  return !name.empty() && name.size() < 64 && name.find("..") == std::string_view::npos &&
         name[0] != '/' && name[0] != '\\' && name.find('\0') == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t next = input.find(kMarker, at);
    if (next == std::string_view::npos) {
      parts.push_back(input.substr(at));
      break;
    }
    parts.push_back(input.substr(at, next - at));
    at = next + kMarker.size();
  }
  const Folders& dirs = folders();
  const unsigned alternative_bits = parts[0].empty() ? 0 : static_cast<unsigned char>(parts[0][0]);
  for (std::size_t i = 0; i < kFileCount; ++i) {
    std::error_code ec;
    fs::remove(dirs.game / kFiles[i], ec);
    fs::remove(dirs.alternative / kFiles[i], ec);
    if (i + 1 >= parts.size()) continue;
    const bool alt = i < 8 && (alternative_bits >> i) & 1;
    writeWhole((alt ? dirs.alternative : dirs.game) / kFiles[i], parts[i + 1]);
  }

  ArchiveCatalogue c;
  c.game_dir = dirs.game.string();
  c.alternative_dir = dirs.alternative.string();
  std::vector<std::string> reports;
  openArchives(c, reports);

  std::vector<std::string> names = {"_start", "BG"};
  const std::string_view list = parts[0].empty() ? parts[0] : parts[0].substr(1);
  for (std::size_t at = 0; at < list.size() && names.size() < 16;) {
    std::size_t end = list.find('\n', at);
    if (end == std::string_view::npos) end = list.size();
    if (safeName(list.substr(at, end - at))) names.emplace_back(list.substr(at, end - at));
    at = end + 1;
  }
  const std::vector<std::string> rules = {"#A", "#b"};
  for (const std::string& name : names) {
    for (int slot = -1; slot <= kInterpreterSlotCount; ++slot) {
      std::optional<LoadedScript> s = loadCompiledScript(c, name, slot, reports);
      if (s && (slot != 0) != !s->read_base.has_value()) std::abort();
    }
    std::optional<Picture> p = readPicture(c, name, reports, kLimits);
    if (p && p->pixels.size() != std::size_t(p->width) * p->height * 4) std::abort();
    pictureExists(c, name, rules, rules);
    const int track = static_cast<unsigned char>(name[0]) % 100;
    if (std::optional<ResourceLocation> m = startMusicTrack(c, track)) {
      if (!readResource(*m)) std::abort();
    }
    for (const std::string& prefix : {c.voice_prefixes[0], c.effect_prefixes[1]}) {
      if (std::optional<ResourceLocation> f = locatePlatformFile(c, prefix + name, reports)) {
        if (!readResource(*f)) std::abort();
      }
    }
  }
  return 0;
}
