// The configuration screen (overlay_mode 4): every player setting of the G
// bank, with sliders and the font chooser. The controls' meaning, hit-testing
// and slider arithmetic are in screens/config_controls.h; this module keeps
// the screen's state on the engine, applies each control's effect, draws the
// screen and writes the persistent data when it closes.
//
// Operations: openConfigScreen, closeConfigScreen, configFrame,
// configDefaults, rebuildGlyphCacheLater, adoptRebuiltAtlas; the row
// kConfigScreen of the screen table.
#pragma once

#include <array>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "graphics/image.h"
#include "screens/config_controls.h"
#include "screens/screen_ops.h"
#include "text/text_renderer.h"

namespace velm {

struct Engine;

// The font chooser opened by control 31.
struct FontChooserState {
  bool open = false;
  std::vector<std::string> fonts;  // CP932 names, at most kChooserFontLimit
  ChooserGeometry geometry;
  int hover = kChooserNothing;  // ChooserItem or entry 1..n
  int bold_at_open = 0;         // G52 and G53 put back by a right click
  int size_at_open = 0;
  Image panel;  // drawn again whenever what it shows changes
  bool panel_stale = true;
};

struct ConfigScreenState {
  Image base;  // "sys_cfg1": the whole screen
  Image lit;   // "sys_cfg2": every control lit
  Image knob;  // "sys_cfg3": the slider knob
  int knob_width = 0;
  ConfigHover hover;  // config_hover and config_arrow
  // The G bank as it was when the screen opened (G56..G99 come back from it
  // on cancelling) and the display mode then in force.
  std::array<std::int32_t, 100> settings_at_open{};
  int input_block = 0;  // frames during which input is ignored
  // The frame of the last left press on the screen: that frame's dragging
  // step is left out, so one click on an arrow steps once.
  int press_frame = -1;
  FontChooserState chooser;
  // The atlas of a newly chosen font while a worker thread renders it.
  // Empty when no font could be opened: the atlas in use then stays.
  std::future<std::optional<GlyphAtlas>> pending_atlas;
};

void openConfigScreen(Engine& e);
// revert: non-zero puts back the settings as they were when it opened.
void closeConfigScreen(Engine& e, int revert);
// Once a frame while open: counts the input block down, follows the pointer
// and drags a slider under a held button.
void configFrame(Engine& e);
// The defaults control: the settings that have a default value take it and
// the volumes are applied.
void configDefaults(Engine& e);

// Renders the message font's atlas again (face font_name, size font_size,
// bold G52) on a worker thread: the atlas in use stays on the screen until
// the new one is finished, so choosing a font never stops the frames. A
// disk-cached atlas is taken at once.
void rebuildGlyphCacheLater(Engine& e);
// Puts a finished rebuilt atlas in use (with `wait`, waits for it first).
// Called once a frame; true when an atlas was taken.
bool adoptRebuiltAtlas(Engine& e, bool wait = false);

extern const ScreenOps kConfigScreen;

}  // namespace velm
