// Fixture games for tests: a game folder built from script sources with the
// project's own compiler and archive writers, and an engine run on it in the
// headless platform.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/engine_config.h"
#include "engine/engine.h"
#include "platform/headless/headless_platform.h"

namespace velm {

struct FixtureGame {
  // Script sources by name, in UTF-8 (converted to CP932 when written).
  std::map<std::string, std::string> scripts;
  EngineConfig config;  // size code 0 (640x480) unless changed
  // Pictures for vl_gra.vlm: name -> raw entry bytes (may be empty).
  std::map<std::string, Bytes> pictures;
};

// Builds the game in `dir` (created; emptied first). Compile diagnostics are
// appended to `diagnostics` (UTF-8). True = failed, with `error`.
bool buildFixtureGame(const FixtureGame& game, const std::string& dir, std::string& error,
                      std::vector<std::string>* diagnostics = nullptr);

// A fresh folder for one test, under the build folder's tests/files.
std::string makeTestDir(const std::string& name);

// The player, started on a fixture game in the headless platform.
struct EngineRun {
  HeadlessPlatform platform;
  std::unique_ptr<Engine> engine;
  bool started = false;

  // Reads the configuration, opens the "window" and runs start-up. The
  // registry is empty unless `registry_text` is given.
  bool start(const std::string& game_dir, const std::string& input_script = "",
             const std::string& registry_text = "");
  // Runs up to `frames` frame passes; stops early when the loop ends.
  int runFrames(int frames);
  Engine& e() { return *engine; }
};

}  // namespace velm
