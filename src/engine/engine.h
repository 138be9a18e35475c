// The one Engine value: all run-time state of the engine, made of one record
// per module. main() creates it once and passes it by reference; tests make a
// fresh one each. Nothing in the engine keeps mutable state anywhere else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine_config.h"
#include "engine/engine_state.h"
#include "platform/platform.h"

namespace velm {

// How the player was started; set by main before start-up.
struct RunOptions {
  std::string game_dir;   // the game directory ("" = current directory)
  bool debug = false;     // script reports go to stderr
  bool headless = false;
};

struct Engine {
  explicit Engine(Platform& p) : platform(p) {}
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Platform& platform;
  RunOptions options;
  EngineState state;
  EngineConfig config;
  // Interpreter nesting (owned by the interpreter once it arrives).
  int interp_block_depth = 0;
  int interp_call_depth = 0;
  // Messages the engine reported (kept for tests and --debug output).
  std::vector<std::string> reports;
};

}  // namespace velm
