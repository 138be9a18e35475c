#include "engine/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "debug/debug_window.h"
#include "engine/damage_report.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/state_names.h"
#include "engine/system_texts.h"
#include "graphics/compose.h"
#include "graphics/layers.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "screens/display_modes.h"
#include "screens/gallery.h"
#include "screens/save_data.h"
#include "script/interpreter/command_handlers.h"
#include "script/interpreter/interpreter.h"
#include "script/interpreter/system_variables.h"
#include "sound/engine_sound.h"
#include "text/message_window.h"

namespace velm {

namespace {

constexpr std::int64_t kRequiredVideoMemory = 64ll * 1048576;

// Copies slot 1's string table into a rule list and collects the composite
// names: the lines from the second on that begin with '#'.
void loadRuleList(Engine& e, const char* script, std::vector<std::string>& list,
                  std::vector<std::string>& composites) {
  list.clear();
  composites.clear();
  if (loadScript(e, script, 1)) return;  // a missing rule script is no failure
  list = e.interp.slots[1].strings;
  for (std::size_t i = 1; i < list.size(); ++i) {
    if (!list[i].empty() && list[i][0] == '#') composites.push_back(list[i]);
  }
}

}  // namespace

void showFatalMessage(Engine& e, const std::string& cp932_text) {
  e.platform.showErrorBox(cp932_text);
}

void buildWindowMenu(Engine& e) {
  Platform& p = e.platform;
  // A fresh menu: every item the engine may have added goes first.
  for (const char* label : {kMenuEndRecollection, kMenuToTitle, kMenuEndGame, kMenuQuit, kMenuSave,
                            kMenuLoad, kMenuConfig, kMenuStandardSize, kMenuMaximise}) {
    p.removeMenuItem(label);
  }
  e.state.standard_size_item_shown = false;
  if (p.displayKind() != DisplayKind::Windowed) return;  // full screen: no menu
  p.addMenuItem("", kMenuQuit);
  p.addMenuItem("", kMenuSave);
  p.addMenuItem("", kMenuLoad);
  p.addMenuItem("", kMenuConfig);
  p.addMenuItem(kMenuQuit, kMenuToTitle);
  p.addMenuItem(kMenuQuit, kMenuEndGame);
  if (systemVariable(e, kPlayMode) == kPlayRecollection)
    p.addMenuItem(kMenuQuit, kMenuEndRecollection);
  if (e.state.window_scale != 1.0) {
    p.addMenuItem("", kMenuStandardSize);
    e.state.standard_size_item_shown = true;
  }
  p.addMenuItem("", kMenuMaximise);
}

bool openArchives(Engine& e) {
  e.archives.game_dir = e.game_dir;
  e.archives.alternative_dir = e.alt_data_dir;
  std::vector<std::string> reports;
  bool failed = openArchives(e.archives, reports);
  reportDamage(e, reports);
  return failed;
}

void initialiseEngine(Engine& e) {
  EngineState& s = e.state;
  auto fail = [&](const char* message) {
    showFatalMessage(e, message);
    s.quit_requested = 1;
    e.startup_failed = true;
  };

  // Directories.
  char cwd[4096] = {0};
  if (::getcwd(cwd, sizeof cwd) != nullptr) e.game_dir = cwd;
  prepareSaveFolder(e);
  const char* tmp = std::getenv("TMPDIR");
  e.temp_dir = tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";

  loadGame(e, 0);

  // Screen mode: holding the left Shift key starts windowed.
  KeyStates keys{};
  e.platform.readKeys(keys);
  if (keys[kKeyLShift] != 0) e.vars.g[kSettingScreenMode] = 0;
  if (e.vars.g[kSettingScreenMode] != 0) {
    int m = e.vars.g[kSettingScreenMode];
    e.vars.g[kSettingScreenMode] = 0;
    setScreenMode(e, m);
  }

  std::int64_t video_memory = e.platform.videoMemoryBytes();
  if (video_memory >= 0 && video_memory < kRequiredVideoMemory) {
    fail(kVideoMemoryTooSmall);
    return;
  }

  initSound(e);
  openAudioOutput(e);
  if (openArchives(e)) {
    fail(kArchivesMissing);
    return;
  }

  for (auto& slot : e.interp.slots) {
    slot = InterpreterSlot{};
  }
  if (loadScript(e, "_start", 0)) {
    fail(kStartScriptMissing);
    return;
  }

  initMessageWindow(e);
  chooseMessageFont(e);
  renderGlyphCache(e);
  initGallery(e);
  loadPicture(e, "");
  restoreGraphics(e, false);
  s.scene_state = kSceneStory;
  resetVariables(e);
  initDebugWindow(e);
  loadRuleList(e, "_sprset", e.sprite_list, e.sprite_composites);
  loadRuleList(e, "_bgset", e.background_list, e.background_composites);
}

}  // namespace velm

namespace velm {

void chooseMessageFont(Engine& e) {
  if (e.font_name.empty()) {
    if (e.config.font_kind == 0) {
      e.font_name = kFontMincho;
    } else if (e.config.font_kind == 1) {
      e.font_name = kFontGothic;
    }
    if (e.config.prefer_meiryo != 0) {
      for (const auto& f : installedFonts(e)) {
        if (f == kFontMeiryo) {
          e.font_name = kFontMeiryo;
          break;
        }
      }
    }
  }
  if (e.font_name == kFontMeiryo) e.font_size += 1;
  e.glyph_cell = e.font_size + 16;
}

}  // namespace velm
