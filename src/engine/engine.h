// The one Engine value: all run-time state of the engine, made of one record
// per module. main() creates it once and passes it by reference; tests make a
// fresh one each. Nothing in the engine keeps mutable state anywhere else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/catalogue.h"
#include "config/engine_config.h"
#include "core/engine_state.h"
#include "core/variables.h"
#include "debug/debug_window.h"
#include "debug/small_text.h"
#include "engine/commands.h"
#include "graphics/graphics.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "screens/backlog.h"
#include "screens/config_screen.h"
#include "screens/gallery.h"
#include "screens/movies.h"
#include "screens/save_data.h"
#include "screens/save_screen.h"
#include "screens/screen_ops.h"
#include "screens/system_panel.h"
#include "script/interpreter/interpreter.h"
#include "sound/engine_sound.h"
#include "text/text_state.h"

namespace velm {

// How the player was started; set by main before start-up.
struct RunOptions {
  std::string game_dir;  // the game directory ("" = current directory)
  bool debug = false;    // script reports go to stderr
  bool headless = false;
  // Seed of the script's random numbers; headless runs default to 1 so the
  // same inputs always give the same frames.
  std::uint64_t seed = 1;
  // Save folder given on the command line ("" = the game folder's save/).
  std::string save_dir;
  // The debug overlay shown from the start (--debug-overlay), and the
  // folder of script sources it lists (--scripts DIR).
  bool debug_overlay = false;
  std::string scripts_dir;
  // Every frame composed and presented in full (--no-frame-cache): rules
  // the frame caches out when a picture looks wrong.
  bool no_frame_cache = false;
};

struct Engine {
  explicit Engine(Platform& p) : platform(p) { bindModules(*this); }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Platform& platform;
  RunOptions options;
  EngineState state;
  EngineConfig config;
  Registry registry;
  ArchiveCatalogue archives;
  Variables vars;
  Interpreter interp;
  Graphics graphics;
  EngineSound sound;
  TextState text;
  SaveDataState save;
  PanelState panel;
  BacklogView backlog_view;
  SaveScreenState save_screen;
  ConfigScreenState config_screen;
  GalleryState gallery;
  SmallGlyphCache small_glyphs;
  MoviePlayback movie;
  DebugWindow debug;
  // The rows of the screens that route input and draw over the story.
  ScreenTable screens = defaultScreenTable();

  // Set at start-up.
  std::string game_dir;
  std::string save_dir;
  std::string temp_dir;
  std::string alt_data_dir;
  std::string registry_key;
  std::string registry_section;
  std::string registry_path;  // the registry file read at start-up; "" when none applies
  std::string font_name;      // the message font (CP932)
  int font_size = 0;          // message text size
  int glyph_cell = 0;         // side of a glyph cell: font_size + 16
  bool startup_failed = false;
  // Rule lists of "_sprset" and "_bgset", and their composite names.
  std::vector<std::string> sprite_list;
  std::vector<std::string> sprite_composites;
  std::vector<std::string> background_list;
  std::vector<std::string> background_composites;
  // Messages the engine reported (kept for tests and --debug output).
  std::vector<std::string> reports;
  // Distinct script reports made (missing resources, labels, scripts).
  int script_report_count = 0;
};

}  // namespace velm
