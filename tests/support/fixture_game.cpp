/*
 * Builds a game folder from a FixtureGame and starts a headless engine on it. buildFixtureGame
 * compiles every script, then writes the script archive, the picture archive and the encoded
 * config in that order, and returns true on the first failure with `error` set. EngineRun::start
 * returns true on success; runFrames then advances the engine it created.
 */
#include "fixture_game.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "archive/resource_archive.h"
#include "archive/script_archive.h"
#include "engine/frame_loop.h"
#include "engine/program.h"
#include "engine/startup.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "script/compiler/compiled_image.h"
#include "script/compiler/compiler.h"

namespace velm {

// The tests' folders live in the build folder, never in the system's
// temporary folder.
std::string makeTestDir(const std::string& name) {
  std::string base = std::string(VELM_BINARY_DIR) + "/tests/files/velm-test-" +
                     std::to_string(::getpid()) + "-" + name;
  std::error_code ec;
  // Errors land in `ec` and are ignored; a folder reused by name within one process starts empty,
  // and the pid keeps separate test processes apart.
  std::filesystem::remove_all(base, ec);
  std::filesystem::create_directories(base, ec);
  return base;
}

bool buildFixtureGame(const FixtureGame& game, const std::string& dir, std::string& error,
                      std::vector<std::string>* diagnostics) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  Definitions globals;
  // Definitions come from "_DEF" before the loop, so every script sees them whatever the map
  // order; "_DEF" itself is still compiled below.
  if (auto def = game.scripts.find("_DEF"); def != game.scripts.end()) {
    globals = readDefinitions(splitSourceLines(utf8ToCp932Lossy(def->second)));
  }
  CompileOptions options;
  options.no_page_wait = game.config.no_page_wait != 0;
  std::vector<ScriptArchiveInput> inputs;
  for (const auto& [name, source] : game.scripts) {
    auto lines = splitSourceLines(utf8ToCp932Lossy(source));
    CompileResult result = compileSource(lines, globals, options);
    if (diagnostics) {
      for (const auto& d : result.diagnostics) {
        diagnostics->push_back(name + "(" + std::to_string(d.line) +
                               "): " + cp932ToUtf8Lossy(d.text));
      }
    }
    // The first rejected script ends the build before any archive is written.
    if (result.rejected) {
      error = "script " + name + " was rejected";
      return true;
    }
    inputs.push_back({upperAscii(name), buildCompiledImage(result.script)});
  }
  // Each writer returns true on failure and fills `error`, so later files are not written.
  if (writeScriptArchive(joinPath(dir, "vl_scr.vlm"), inputs, error)) return true;
  std::vector<ArchiveInput> pictures;
  for (const auto& [name, bytes] : game.pictures) pictures.push_back({name, bytes, 0});
  if (writeResourceArchive(joinPath(dir, "vl_gra.vlm"), pictures, error)) return true;
  Bytes config = encodeEngineConfig(game.config);
  if (writeFileAtomic(joinPath(dir, "_CONFIG.VLM"), config)) {
    error = "cannot write _CONFIG.VLM";
    return true;
  }
  return false;
}

bool EngineRun::start(const std::string& game_dir, const std::string& input_script,
                      const std::string& registry_text) {
  // The registry sits beside the game folder (not in it, where the game's
  // files are looked at), named after it.
  std::string registry_path = game_dir + ".registry.ini";
  writeFileAtomic(registry_path, registry_text.data(), registry_text.size());
  ::setenv("VELM_REGISTRY", registry_path.c_str(), 1);
  std::string error;
  auto events = parseInputScript(input_script, error);
  // A bad input script returns false before any engine exists.
  if (!events) return false;
  platform.setEvents(*events);
  engine = std::make_unique<Engine>(platform);
  engine->options.game_dir = game_dir;
  engine->options.headless = true;
  // A fixed seed makes random results repeat between runs.
  seedRandom(engine->vars, 1);
  if (readEngineConfig(*engine)) return false;
  if (configurePlatform(*engine)) return false;
  buildWindowMenu(*engine);
  initialiseEngine(*engine);
  // Start-up can fail inside initialiseEngine, which is seen only through startup_failed.
  started = !engine->startup_failed;
  return started;
}

int EngineRun::runFrames(int frames) {
  int n = 0;
  while (n < frames && framePass(*engine)) ++n;
  return n;
}

}  // namespace velm
