/*
 * runProgram runs the whole program in a fixed order: it reads the desktop size and the engine
 * configuration, opens the window, builds the menu and initialises the engine, then runs the frame
 * loop. Afterwards it saves, settles saves, writes the error log, closes the window and prints the
 * script report. readEngineConfig and configurePlatform both return true on failure, and
 * runProgram turns that into exit status 1. configurePlatform relies on readEngineConfig having
 * copied the configured picture size into the engine state.
 */
#include "engine/program.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/system_variables.h"
#include "debug/debug_window.h"
#include "engine/damage_report.h"
#include "engine/engine.h"
#include "engine/frame_loop.h"
#include "engine/startup.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "screens/save_data.h"
#include "script/interpreter/interpreter.h"

namespace velm {

bool readEngineConfig(Engine& e) {
  e.registry_path = defaultRegistryPath();
  e.registry = loadRegistry(e.registry_path);
  for (const auto& w : e.registry.warnings) std::fprintf(stderr, "velm: registry: %s\n", w.c_str());
  // An explicit game directory wins; otherwise the registry's GAME_SET_DIR.
  std::string dir = e.options.game_dir;
  if (dir.empty()) dir = gameSetDirectory(e.registry);
  // A true result from changeDirectory is treated as failure, the same convention as the functions
  // here.
  if (!dir.empty() && e.platform.changeDirectory(dir)) {
    std::fprintf(stderr, "velm: cannot enter the game directory %s\n", dir.c_str());
    return true;
  }
  // The configuration file is found regardless of the letter case of its name.
  std::string path = resolvePathIgnoringCase("_CONFIG.VLM");
  auto bytes = readFile(path, 1 << 20);
  if (!bytes) {
    char cwd[4096] = {0};
    // If getcwd fails, the message names an empty directory.
    if (::getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '\0';
    std::fprintf(stderr, "velm: cannot read the configuration file _CONFIG.VLM in %s\n", cwd);
    return true;
  }
  // A size mismatch is only reported; loading goes on.
  if (bytes->size() != kConfigFileSize) {
    // Read all the same: missing bytes count as zero, extra ones are ignored.
    reportDamage(e, "_CONFIG.VLM: " + std::to_string(bytes->size()) + " bytes instead of " +
                        std::to_string(kConfigFileSize) +
                        (bytes->size() < kConfigFileSize ? "; the missing bytes read as zero"
                                                         : "; the bytes after them are ignored"));
  }
  EngineConfigLoad load = loadEngineConfig(*bytes, e.registry, e.config);
  e.state.screen_width = e.config.screen_width;
  e.state.screen_height = e.config.screen_height;
  e.state.names_changed = load.names_changed;
  e.font_size = load.font_size;
  e.font_name = e.config.font_name;
  e.alt_data_dir = e.config.alt_data_dir;
  e.registry_key = load.registry_key;
  e.registry_section = load.registry_section;
  // This assumes name_strings has at least as many entries as config.names.
  for (std::size_t i = 0; i < e.config.names.size(); ++i)
    e.interp.name_strings[i] = e.config.names[i];
  // These three settings are seeded from the values the configuration load returned.
  setSettingValue(e.vars, kSettingWindowOpacity, load.setting_g67);
  setSettingValue(e.vars, kSettingAutoSpeed, load.setting_g69);
  setSettingValue(e.vars, kSettingTextSpeed, load.setting_g58);
  return false;
}

bool configurePlatform(Engine& e) {
  Platform& p = e.platform;
  EngineState& s = e.state;
  // Each dimension must lie between 1 and 8192.
  if (s.screen_width <= 0 || s.screen_height <= 0 || s.screen_width > 8192 ||
      s.screen_height > 8192) {
    std::fprintf(stderr, "velm: the configured picture size %dx%d is not usable\n", s.screen_width,
                 s.screen_height);
    return true;
  }
  // The frame cache and present-changes-only mode both follow no_frame_cache.
  e.graphics.frame_cache.enabled = !e.options.no_frame_cache;
  p.setPresentChangesOnly(!e.options.no_frame_cache);
  p.setResizable(true);
  p.setMenuShownInFullScreen(true);
  p.setWindowIcon(104);
  // The scale is worked out from the work-area height and the picture height before the window
  // opens.
  s.window_scale = windowScaleFor(p.workAreaHeight(), s.screen_height);
  p.setWindowScale(s.window_scale);
  p.setKeepRunningInactive(true);
  p.setWindowTitle(e.config.game_title);
  // openWindow returning true is a failure.
  if (p.openWindow({s.screen_width, s.screen_height})) {
    std::fprintf(stderr, "velm: cannot open a %dx%d picture\n", s.screen_width, s.screen_height);
    return true;
  }
  s.display_width = s.screen_width;
  s.display_height = s.screen_height;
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
  // The save, the settling of saves and the error log all happen before the window closes.
  saveGame(e, 0);
  settleSaves(e);
  writeErrorLog(e);
  e.platform.closeWindow();
  if (std::string summary = scriptReportSummary(e); !summary.empty()) {
    std::fprintf(stderr, "%s\n", summary.c_str());
  }
  // A startup failure gives exit status 1 even though the frame loop ran.
  return e.startup_failed ? 1 : 0;
}

}  // namespace velm
