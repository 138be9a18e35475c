#include "engine/program.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/engine.h"
#include "engine/entry_points.h"
#include "engine/frame_loop.h"
#include "engine/startup.h"
#include "platform/cp932.h"
#include "platform/files.h"

namespace velm {

bool readEngineConfig(Engine& e) {
  if (!e.options.game_dir.empty() && ::chdir(e.options.game_dir.c_str()) != 0) {
    std::fprintf(stderr, "velm: cannot enter the game directory %s\n",
                 e.options.game_dir.c_str());
    return true;
  }
  std::string path = resolvePathIgnoringCase("_CONFIG.VLM");
  auto bytes = readFile(path, 1 << 20);
  if (!bytes) {
    char cwd[4096] = {0};
    if (::getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '\0';
    std::fprintf(stderr, "velm: cannot read the configuration file _CONFIG.VLM in %s\n", cwd);
    return true;
  }
  e.config = parseEngineConfig(*bytes);
  e.state.screen_width = e.config.screen_width;
  e.state.screen_height = e.config.screen_height;
  return false;
}

bool configurePlatform(Engine& e) {
  Platform& p = e.platform;
  EngineState& s = e.state;
  if (s.screen_width <= 0 || s.screen_height <= 0 || s.screen_width > 8192 ||
      s.screen_height > 8192) {
    std::fprintf(stderr, "velm: the configured picture size %dx%d is not usable\n",
                 s.screen_width, s.screen_height);
    return true;
  }
  p.setResizable(true);
  p.setMenuShownInFullScreen(true);
  p.setWindowIcon(104);
  s.window_scale = windowScaleFor(p.workAreaHeight(), s.screen_height);
  p.setWindowScale(s.window_scale);
  p.setKeepRunningInactive(true);
  p.setWindowTitle(e.config.game_title);
  if (p.openWindow({s.screen_width, s.screen_height})) {
    std::fprintf(stderr, "velm: cannot open a %dx%d picture\n", s.screen_width,
                 s.screen_height);
    return true;
  }
  return false;
}

int runProgram(Engine& e) {
  e.state.desktop_width = e.platform.desktopWidth();
  e.state.desktop_height = e.platform.desktopHeight();
  if (readEngineConfig(e)) return 1;
  if (configurePlatform(e)) return 1;
  buildWindowMenu(e);
  initialiseEngine(e);
  runFrameLoop(e);
  saveGame(e, 0);
  e.platform.closeWindow();
  return 0;
}

}  // namespace velm
