// libFuzzer targets that run the headless player on game data from the
// fuzzer, as a hostile game folder would reach it.
//
// player: the input is a whole game folder, a sequence of files each written
//   as [u8 file][u32 length, little-endian][bytes]; `file` picks one of
//   kFiles (modulo their count), the length is cut to what is left. The
//   player starts on that folder and runs kFrames frames with the event
//   script of file 9 (if any).
// config: the input is "_CONFIG.VLM" alone, played for kConfigFrames frames
//   with the seed game's other files (built once at start).
//
// With VELM_WRITE_SEEDS=OUT_PLAYER:OUT_CONFIG in the environment the program
// writes the seed corpora of both targets and ends.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/picture_codec.h"
#include "archive/resource_archive.h"
#include "fixture_game.h"
#include "platform/files.h"

namespace {

using velm::Bytes;

constexpr const char* kFiles[] = {"_CONFIG.VLM", "vl_scr.vlm", "vl_gra.vlm", "vl_gra2.vlm",
                                  "vl_jpg.vlm",  "vl_bgm.vlm", "vl_cv.vlm",  "vl_se.vlm",
                                  "vl_anim.vlm", "input.txt"};
constexpr std::size_t kFileCount = sizeof kFiles / sizeof kFiles[0];
constexpr std::size_t kInputFile = kFileCount - 1;
constexpr int kFrames = 200;
constexpr int kConfigFrames = 60;

std::string workDir() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && tmp[0] ? tmp : "/tmp") + "/velm-player-fuzz-" +
         std::to_string(::getpid());
}

void writeBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

Bytes readAll(const std::string& path) {
  auto bytes = velm::readFile(path);
  return bytes ? *bytes : Bytes{};
}

void freshFolder(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
}

// Starts the player on `dir` and runs it; everything it reports stays in the
// engine's list.
void play(const std::string& dir, const std::string& input, int frames) {
  velm::EngineRun run;
  if (run.start(dir, input)) run.runFrames(frames);
}

// The seed game: scripts that use pictures, sounds, menus, loops and calls,
// a picture, a voice archive whose one voice is no Ogg file.
velm::FixtureGame seedGame() {
  velm::FixtureGame game;
  game.scripts["_start"] =
      "@GRA BG1,0\n"
      "@SPR CH1\n"
      ">Taro\n"
      "Hello.\n"
      "@CV A001\n"
      "@SE ../../x\n"
      "@LOOP V1<3\n{\n!V1=V1+1\n@IF V1=2\n{\n@BREAK\n}\n}\n"
      "@SELECT\n{\n<One\n!V2=1\n<Two\n!V2=2\n}\n"
      "@CALL SUB\n"
      "@ANIM OP\n"
      "@MUSIC 1\n"
      "The end.\n"
      "@GO _start\n";
  game.scripts["SUB"] = "@SHAKE 0,0,0\n@GRA S800,129\nIn the sub script.\n@RETURN\n";
  game.scripts["_sprset"] = "#RULE_SPR\n#CH1\nCH1\n";
  game.scripts["_bgset"] = "#RULE_BG\n";
  velm::Picture bg;
  bg.width = 16;
  bg.height = 12;
  bg.pixels.assign(static_cast<std::size_t>(bg.width * bg.height * 4), 0x80);
  std::string error;
  if (auto entry = velm::encodePicture(bg, error)) {
    game.pictures["BG1"] = *entry;
    game.pictures["CH1"] = *entry;
  }
  return game;
}

}  // namespace

namespace {

void put(Bytes& out, std::size_t file, const Bytes& bytes) {
  out.push_back(static_cast<std::uint8_t>(file));
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(bytes.size() >> (8 * k)));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

int writeSeeds(const std::string& out_player, const std::string& out_config) {
  const std::string dir = workDir() + "-seeds";
  freshFolder(dir);
  std::string error;
  if (velm::buildFixtureGame(seedGame(), dir, error)) {
    std::fprintf(stderr, "player fuzzer: seeds: %s\n", error.c_str());
    return 1;
  }
  // A voice archive with one voice that is not an Ogg file.
  const std::vector<velm::ArchiveInput> voices = {{"A001.ogg", Bytes{'O', 'g', 'g', 'S', 0}, 0}};
  if (velm::writeResourceArchive(dir + "/vl_cv.vlm", voices, error)) return 1;
  std::vector<Bytes> files(kFileCount);
  for (std::size_t i = 0; i < kInputFile; ++i) files[i] = readAll(dir + "/" + kFiles[i]);
  const std::string clicks =
      "10 click left 320 240\n40 click left 320 240\n70 click left 320 200\n100 click left\n";
  files[kInputFile] = Bytes(clicks.begin(), clicks.end());

  std::filesystem::create_directories(out_player);
  std::filesystem::create_directories(out_config);
  Bytes whole;
  for (std::size_t i = 0; i < kFileCount; ++i) {
    if (!files[i].empty()) put(whole, i, files[i]);
  }
  writeBytes(std::string(out_player) + "/game", whole.data(), whole.size());
  Bytes bare;  // the game without its input and voices
  for (std::size_t i = 0; i < 3; ++i) put(bare, i, files[i]);
  writeBytes(std::string(out_player) + "/game-bare", bare.data(), bare.size());
  writeBytes(std::string(out_config) + "/config", files[0].data(), files[0].size());
  Bytes short_config(files[0].begin(), files[0].begin() + 600);
  writeBytes(std::string(out_config) + "/config-short", short_config.data(), short_config.size());
  std::filesystem::remove_all(dir);
  return 0;
}

}  // namespace

namespace {
// The seed game's files, for the config target.
std::vector<Bytes> g_base;
std::string g_dir;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* seeds = std::getenv("VELM_WRITE_SEEDS")) {
    // "OUT_PLAYER:OUT_CONFIG": write the seed corpora and stop.
    const std::string both(seeds);
    const std::size_t colon = both.find(':');
    if (colon == std::string::npos) std::exit(2);
    std::exit(writeSeeds(both.substr(0, colon), both.substr(colon + 1)));
  }
  g_dir = workDir();
  const std::string cache = g_dir + "-cache";
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  const std::string seed_dir = g_dir + "-seed/game";
  freshFolder(seed_dir);
  std::string error;
  if (velm::buildFixtureGame(seedGame(), seed_dir, error)) {
    std::fprintf(stderr, "player fuzzer: cannot build the seed game: %s\n", error.c_str());
    std::abort();
  }
  for (std::size_t i = 0; i < kInputFile; ++i)
    g_base.push_back(readAll(seed_dir + "/" + kFiles[i]));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string dir = g_dir + "/game";
  freshFolder(dir);
#ifdef VELM_CONFIG_TARGET
  for (std::size_t i = 1; i < kInputFile; ++i) {
    writeBytes(dir + "/" + kFiles[i], g_base[i].data(), g_base[i].size());
  }
  writeBytes(dir + "/_CONFIG.VLM", data, size);
  play(dir, "", kConfigFrames);
#else
  std::string input;
  std::size_t at = 0;
  while (at + 5 <= size) {
    const std::size_t file = data[at] % kFileCount;
    std::size_t length = static_cast<std::size_t>(data[at + 1]) | data[at + 2] << 8 |
                         data[at + 3] << 16 | static_cast<std::size_t>(data[at + 4]) << 24;
    at += 5;
    length = std::min(length, size - at);
    if (file == kInputFile) {
      input.assign(reinterpret_cast<const char*>(data + at), length);
    } else {
      writeBytes(dir + "/" + kFiles[file], data + at, length);
    }
    at += length;
  }
  play(dir, input, kFrames);
#endif
  return 0;
}
