// velm-fixture OUTDIR [--size CODE] [--title UTF8] [--window-y Y] [--volumes V] NAME=FILE...:
// builds a fixture game folder from script sources (UTF-8) for the end-to-end tests of the player.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fixture_game.h"
#include "platform/cp932.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(
        "usage: velm-fixture OUTDIR [--size CODE] [--title TEXT] [--window-y Y] NAME=FILE...\n",
        stderr);
    return 2;
  }
  velm::FixtureGame game;
  std::string out = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) {
      game.config.size_code = static_cast<std::uint8_t>(std::atoi(argv[++i]));
      continue;
    }
    if (a == "--window-y" && i + 1 < argc) {
      // The top of the message window (layout set A); choice plates are
      // centred in the area above it.
      game.config.window_a.windowY = static_cast<std::int16_t>(std::atoi(argv[++i]));
      continue;
    }
    if (a == "--volumes" && i + 1 < argc) {
      // The first run's master, music, voice, effect and loop volumes.
      game.config.default_volumes.fill(static_cast<std::uint8_t>(std::atoi(argv[++i])));
      continue;
    }
    if (a == "--title" && i + 1 < argc) {
      game.config.game_title = velm::utf8ToCp932Lossy(argv[++i]);
      continue;
    }
    auto eq = a.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "velm-fixture: expected NAME=FILE, got %s\n", a.c_str());
      return 2;
    }
    auto text = velm::readFile(a.substr(eq + 1));
    if (!text) {
      std::fprintf(stderr, "velm-fixture: cannot read %s\n", a.substr(eq + 1).c_str());
      return 2;
    }
    game.scripts[a.substr(0, eq)] = std::string(text->begin(), text->end());
  }
  std::string error;
  std::vector<std::string> diagnostics;
  if (velm::buildFixtureGame(game, out, error, &diagnostics)) {
    std::fprintf(stderr, "velm-fixture: %s\n", error.c_str());
    return 1;
  }
  for (const auto& d : diagnostics) std::fprintf(stderr, "velm-fixture: %s\n", d.c_str());
  return 0;
}
