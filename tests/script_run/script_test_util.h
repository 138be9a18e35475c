// Runs small scripts in the headless player and looks at the result.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/commands.h"
#include "fixture_game.h"
#include "platform/cp932.h"
#include "script/interpreter/interpreter.h"

namespace velm {

struct ScriptRun {
  FixtureGame game;
  EngineRun run;
  std::string dir;
  std::vector<std::string> diagnostics;

  explicit ScriptRun(const std::string& name) : dir(makeTestDir(name)) {}

  // Builds the game with "_start" (and any other scripts set before) and
  // starts it; the story is then ready at the first record of "_start".
  bool start(const std::string& start_source, const std::string& input = "",
             const std::string& registry = "") {
    game.scripts["_start"] = start_source;
    std::string error;
    if (buildFixtureGame(game, dir, error, &diagnostics)) {
      ADD_FAILURE() << error;
      return false;
    }
    return run.start(dir, input, registry);
  }
  Engine& e() { return run.e(); }
  int v(int n) { return e().vars.v[static_cast<std::size_t>(n)]; }
  int s(int n) { return e().vars.s[static_cast<std::size_t>(n)]; }
  // Steps the interpreter directly, as the frame's run loop does, until it
  // yields; returns the number of records executed.
  int stepUntilYield(int limit = 10000) {
    int n = 0;
    while (n < limit) {
      ++n;
      if (scriptStep(e()) == 1) break;
    }
    return n;
  }
  bool reported(const std::string& utf8_text) {
    for (const auto& r : e().reports) {
      if (cp932ToUtf8Lossy(r).find(utf8_text) != std::string::npos) return true;
    }
    return false;
  }
};

}  // namespace velm
