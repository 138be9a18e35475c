#include "engine/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/state_names.h"
#include "core/system_texts.h"
#include "core/system_variables.h"
#include "debug/debug_window.h"
#include "engine/commands.h"
#include "engine/compose_frame.h"
#include "engine/damage_report.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "graphics/image.h"
#include "graphics/layers.h"
#include "graphics/pixels.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/fonts/fonts.h"
#include "screens/display_modes.h"
#include "screens/gallery.h"
#include "screens/save_data.h"
#include "script/interpreter/interpreter.h"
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

namespace {

constexpr int kFatalFontSize = 24;
constexpr std::uint32_t kFatalBoxColour = 0xFF808080;  // opaque grey 128
// Frames the headless player shows the message for when no key comes.
constexpr int kHeadlessFatalFrames = 600;

// Draws the text in white with its top-left at (x, y): single-byte
// characters half the pixel size apart, double-byte ones the whole size.
void drawFatalText(PixelView view, GlyphRasteriser& font, int pixel_size, const std::string& text,
                   int x, int y) {
  GlyphBitmap glyph;
  for (std::size_t i = 0; i < text.size();) {
    unsigned code = static_cast<unsigned char>(text[i]);
    int advance = pixel_size / 2;
    if (isLeadByte(static_cast<unsigned char>(code)) && i + 1 < text.size()) {
      code = code * 256 + static_cast<unsigned char>(text[i + 1]);
      advance = pixel_size;
      i += 2;
    } else {
      i += 1;
    }
    if (!rasteriseGlyph(font, code, glyph)) {
      const int gx = x + glyph.origin_x;
      const int gy = y + glyph.ascent - glyph.origin_y;
      for (int row = 0; row < glyph.height; ++row) {
        const int py = gy + row;
        if (py < 0 || py >= view.height) continue;
        for (int col = 0; col < glyph.width; ++col) {
          const int px = gx + col;
          if (px < 0 || px >= view.width) continue;
          const int level = glyph.grey[static_cast<std::size_t>(row) * glyph.pitch + col];
          if (level == 0) continue;
          std::uint8_t* d = view.data + py * view.stride + std::ptrdiff_t{px} * 4;
          for (int c = 0; c < 3; ++c)
            d[c] = static_cast<std::uint8_t>(d[c] + (255 - d[c]) * level / 64);
        }
      }
    }
    x += advance;
  }
}

// Draws the message on a grey box in the middle of the picture; false when
// there is no picture or no face to draw it with.
bool drawFatalMessage(Engine& e, const std::string& text) {
  const EngineState& s = e.state;
  FrameBuffer& back = e.platform.backBuffer();
  std::fill(back.pixels.begin(), back.pixels.end(), std::uint8_t{0});
  back.allRowsChanged();
  PixelView full = viewOf(back);
  const int x0 = std::max(s.view_offset_x, 0);
  const int y0 = std::max(s.view_offset_y, 0);
  if (full.data == nullptr || s.screen_width <= 0 || x0 >= full.width || y0 >= full.height) {
    return false;
  }
  PixelView view = full;
  view.data = full.data + y0 * full.stride + std::ptrdiff_t{x0} * 4;
  view.width = std::min(s.screen_width, full.width - x0);
  view.height = std::min(s.screen_height, full.height - y0);
  const auto file = resolveFont(kFontGothic, false);
  if (!file) return false;
  const int pixel_size = fontPixelSize(kFatalFontSize, e.platform.dotsPerInchX());
  auto font = openRasteriser(*file, pixel_size);
  if (!font) return false;
  const int w = static_cast<int>(text.size()) * pixel_size / 2;
  const int W = s.screen_width;
  const int H = s.screen_height;
  fillRect(view, (W - w - 100) / 2, H / 2 - 50, (W + w + 100) / 2, H / 2 + 50, kFatalBoxColour);
  drawFatalText(view, *font, pixel_size, text, (W - w) / 2, H / 2 - 10);
  return true;
}

// True when a key or button is down now that was up before.
bool newlyPressed(const KeyStates& before, int buttons_before, const KeyStates& now,
                  int buttons_now) {
  for (std::size_t k = 0; k < now.size(); ++k) {
    if (now[k] != 0 && before[k] == 0) return true;
  }
  return (buttons_now & ~buttons_before) != 0;
}

}  // namespace

void showFatalMessage(Engine& e, const std::string& cp932_text) {
  Platform& p = e.platform;
  std::fprintf(stderr, "velm: %s\n", cp932ToUtf8Lossy(cp932_text).c_str());
  e.reports.push_back(cp932_text);
  if (!drawFatalMessage(e, cp932_text)) {
    p.showErrorBox(cp932_text);
    return;
  }
  // Waits for a key or a click that begins after the message is shown (one
  // already held does not end it), or for the window to be closed.
  KeyStates before{};
  p.readKeys(before);
  int buttons_before = p.pointerButtons();
  for (int frame = 0; !e.options.headless || frame < kHeadlessFatalFrames; ++frame) {
    p.presentFrame();
    if (p.processMessages() < 0) return;
    KeyStates now{};
    p.readKeys(now);
    const int buttons_now = p.pointerButtons();
    if (newlyPressed(before, buttons_before, now, buttons_now)) return;
    before = now;
    buttons_before = buttons_now;
  }
}

void buildWindowMenu(Engine& e, bool with_items) {
  Platform& p = e.platform;
  // A fresh menu: every item the engine may have added goes first.
  for (const char* label : {kMenuEndRecollection, kMenuToTitle, kMenuEndGame, kMenuQuit, kMenuSave,
                            kMenuLoad, kMenuConfig, kMenuStandardSize, kMenuMaximise}) {
    p.removeMenuItem(label);
  }
  e.state.standard_size_item_shown = false;
  // Full screen, or a caller that wants it empty: no items.
  if (!with_items || p.displayKind() != DisplayKind::Windowed) return;
  p.addMenuItem("", kMenuQuit);
  p.addMenuItem("", kMenuSave);
  p.addMenuItem("", kMenuLoad);
  p.addMenuItem("", kMenuConfig);
  p.addMenuItem(kMenuQuit, kMenuToTitle);
  p.addMenuItem(kMenuQuit, kMenuEndGame);
  if (systemVariable(e.vars, kPlayMode) == kPlayRecollection)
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
  if (keys[kKeyLShift] != 0) setSettingValue(e.vars, kSettingScreenMode, 0);
  if (settingValue(e.vars, kSettingScreenMode) != 0) {
    int m = settingValue(e.vars, kSettingScreenMode);
    setSettingValue(e.vars, kSettingScreenMode, 0);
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
    // The message on the screen names no file; the author learns which.
    std::fprintf(stderr,
                 "velm: the start script _start is not in the script archive vl_scr.vlm of %s "
                 "(compile _start.S with velmc and pack it with velm-pack)\n",
                 e.game_dir.c_str());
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
  // The size step chosen on the configuration screen (G53, kept with the
  // settings) applies again, so a restarted game shows the text as it was left.
  const int size_step = settingValue(e.vars, kSettingFontSize);
  if (size_step == 1) e.font_size += 2;
  if (size_step == 2) e.font_size -= 2;
  if (e.font_name == kFontMeiryo) e.font_size += 1;
  e.glyph_cell = e.font_size + 16;
}

}  // namespace velm
