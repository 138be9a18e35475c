// velm: the player. `velm [GAME_DIR]` plays in a window; `velm --headless`
// runs without one for tests and batch runs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "engine/engine.h"
#include "engine/headless_run.h"
#include "engine/program.h"
#include "platform/sdl/sdl_platform.h"

namespace {

// Goes to stdout for --help and to stderr after a bad command line.
void usage(std::FILE* out) {
  std::fputs(
      "usage: velm [--save-dir DIR] [--debug] [--debug-overlay] [--scripts DIR]\n"
      "            [--no-frame-cache] [--renderer auto|gpu|software] [GAME_DIR]\n"
      "       velm --headless [--game DIR] [--frames N] [--input FILE] [--frame-ms MS] [--seed N]\n"
      "                       [--screenshot N:PATH]... [--dump-state N:PATH]...\n"
      "                       [--audio-out PATH.wav] [--desktop WxH]\n"
      "                       [--display-modes WxHxD,...] [--save-dir DIR] [--debug]\n"
      "                       [--debug-overlay] [--scripts DIR]\n"
      "                       [--no-frame-cache] [--frame-hashes PATH]\n"
      "\n"
      "Plays the game in GAME_DIR (default: the registry's GAME_SET_DIR, else the\n"
      "current directory). --headless runs without a window for N frames (default\n"
      "600) or until the game ends, with input from an event script. --desktop\n"
      "and --display-modes give the headless display (default 1920x1080 and six\n"
      "common 32-bit modes).\n"
      "Saves go to GAME_DIR/save, or to $XDG_DATA_HOME/velm/GAME/save when the game\n"
      "folder cannot be written; --save-dir DIR puts them in DIR instead.\n"
      "--debug prints script reports and enables the script author's debug\n"
      "window (F12 shows or hides it; --debug-overlay shows it from the start),\n"
      "which lists the running script from its sources in --scripts DIR, or\n"
      "its compiled records; the reports are written to ERR_LOG.TXT at the end.\n"
      "--no-frame-cache (or VELM_NO_FRAME_CACHE=1 in the environment) composes and\n"
      "presents every frame in full. --frame-hashes writes a hash of every frame.\n"
      "--renderer (default VELM_RENDERER, else auto) chooses how the window is drawn:\n"
      "gpu with SDL's accelerated renderer, software on the processor into the\n"
      "window's own surface; auto takes software when OpenGL would run on the\n"
      "processor (no GPU device, LIBGL_ALWAYS_SOFTWARE, a software GALLIUM_DRIVER).\n",
      out);
}

// An empty argument names no file or folder: refused before anything else
// (every value the player gives is a path, a size or a number).
bool refuseEmptyArguments(const std::vector<std::string>& args) {
  // Only the first empty argument is reported. `velm --save-dir ""` names --save-dir, while an
  // empty argument at the start or after a value is reported as an empty game folder.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!args[i].empty()) continue;
    if (i > 0 && args[i - 1].rfind("--", 0) == 0) {
      std::fprintf(stderr, "velm: %s needs a value; an empty one names nothing\n",
                   args[i - 1].c_str());
    } else {
      std::fprintf(stderr, "velm: an empty argument names no game folder\n");
    }
    return true;
  }
  return false;
}

// The absolute form of a folder given on the command line; false (with a
// message) when it cannot be formed.
bool absoluteFolder(const std::string& option, const std::string& given, std::string& out) {
  std::error_code ec;
  // std::filesystem::absolute resolves against the current working directory. The error_code form
  // reports failure instead of throwing.
  const std::filesystem::path p = std::filesystem::absolute(given, ec);
  if (ec) {
    std::fprintf(stderr, "velm: %s %s: %s\n", option.c_str(), given.c_str(), ec.message().c_str());
    return false;
  }
  out = p.string();
  return true;
}

int run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // This check runs before the search for --help, so `velm "" --help` exits with 2.
  if (refuseEmptyArguments(args)) return 2;
  for (const auto& a : args) {
    // Help is searched for in every argument before --headless is, so `velm --headless --help`
    // prints this player usage and exits 0.
    if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    }
  }
  for (const auto& a : args) {
    // The full list, --headless included, goes to the headless runner, which does all further
    // parsing. None of the options below are read on that path.
    if (a == "--headless") return velm::runHeadlessFromArgs(args);
  }
  velm::RunOptions options;
  velm::RendererChoice renderer = velm::RendererChoice::Auto;
  // The environment gives the default and is read before the flags, so --renderer overrides it. An
  // unparsable VELM_RENDERER still ends the run with 2 even when --renderer is given.
  if (const char* v = std::getenv("VELM_RENDERER"); v != nullptr && *v != '\0') {
    if (!velm::parseRendererChoice(v, renderer)) {
      std::fprintf(stderr, "velm: VELM_RENDERER is auto, gpu or software, not %s\n", v);
      return 2;
    }
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--renderer") {
      if (i + 1 >= args.size() || !velm::parseRendererChoice(args[i + 1], renderer)) {
        std::fprintf(stderr, "velm: --renderer needs auto, gpu or software\n");
        return 2;
      }
      // Skips the value just consumed.
      ++i;
    } else if (a == "--debug") {
      options.debug = true;
    } else if (a == "--debug-overlay") {
      options.debug_overlay = true;
    } else if (a == "--scripts") {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "velm: --scripts needs a folder\n");
        return 2;
      }
      if (!absoluteFolder(a, args[++i], options.scripts_dir)) return 2;
    } else if (a == "--no-frame-cache") {
      options.no_frame_cache = true;
    } else if (a == "--save-dir") {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "velm: --save-dir needs a folder\n");
        return 2;
      }
      // Taken from the current folder, not the game folder the player moves to.
      if (!absoluteFolder(a, args[++i], options.save_dir)) return 2;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "velm: unknown option %s\n", a.c_str());
      usage(stderr);
      return 2;
    } else if (options.game_dir.empty()) {
      options.game_dir = a;
    } else {
      usage(stderr);
      return 2;
    }
  }
  std::string error;
  // The platform is created before the engine because Engine takes a reference to *platform.
  // engine_ptr is declared later, so it is destroyed first and never outlives the platform.
  auto platform = velm::createSdlPlatform(error, renderer);
  if (!platform) {
    std::fprintf(stderr, "velm: cannot open a window: %s\n", error.c_str());
    return 1;
  }
  auto engine_ptr = std::make_unique<velm::Engine>(*platform);
  velm::Engine& engine = *engine_ptr;
  // The time in seconds, so two runs started in the same second get the same seed.
  options.seed = static_cast<std::uint64_t>(std::time(nullptr));
  // Any non-empty value other than "0" sets no_frame_cache. The variable can add the setting but
  // never clears a --no-frame-cache flag.
  if (const char* v = std::getenv("VELM_NO_FRAME_CACHE");
      v != nullptr && *v != '\0' && std::string(v) != "0") {
    options.no_frame_cache = true;
  }
  // Assigned once seed and environment are settled. seedRandom then seeds engine.vars with that
  // same seed.
  engine.options = options;
  velm::seedRandom(engine.vars, options.seed);
  return velm::runProgram(engine);
}

}  // namespace

// Nothing thrown below reaches the C++ runtime's abort: it ends the program
// with a message and status 1.
int main(int argc, char** argv) {
  // Exit status is 0 for help, 2 for command-line errors, 1 for a window failure or internal
  // error, else whatever runProgram returns.
  try {
    return run(argc, argv);
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "velm: stopped by an internal error: %s\n", ex.what());
  } catch (...) {
    std::fprintf(stderr, "velm: stopped by an internal error\n");
  }
  return 1;
}
