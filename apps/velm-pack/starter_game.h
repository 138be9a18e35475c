// The starter game of "velm-pack new" and the starter description of
// "velm-pack config init": one layout of the message window, its name
// plate, click-wait icon, quick buttons and choice plates, worked out for a
// picture size, so that the configuration and the pictures drawn for it
// agree.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace velm {

struct StarterSize {
  int width = 640;
  int height = 480;
};

// "1280x720" (also "1280X720"); nullopt for anything else or a side outside
// 320 ... 16384.
std::optional<StarterSize> parseStarterSize(const std::string& text);

// Quick buttons of the starter: skip, auto, backlog, save, load, hide.
inline constexpr int kStarterButtons = 6;

struct StarterLayout {
  StarterSize size;
  int size_code = 0;  // 0-3 for the fixed sizes, 4 for a size of its own
  int font_size = 0;
  int char_width = 0;
  int line_height = 0;
  int columns = 0;
  int rows = 0;
  int window_w = 0, window_h = 0, window_x = 0, window_y = 0;
  int text_w = 0, text_h = 0, text_x = 0, text_y = 0;
  int plate_w = 0, plate_h = 0, plate_x = 0, plate_y = 0;  // name plate
  int name_w = 0, name_h = 0, name_x = 0, name_y = 0;      // name text inside the plate
  int icon_cell = 0, icon_cells = 4, icon_x = 0, icon_y = 0;
  int button_w = 0, button_h = 0, button_y = 0;
  // x of quick buttons 1 ... 6 (skip, hide, backlog, auto, save, load).
  std::array<int, kStarterButtons> button_x{};
  int choice_w = 0, choice_h = 0, choice_text_offset = 0;
  // Confirmation panel "sys_panel" and its buttons.
  int panel_w = 0, panel_h = 0, panel_button_w = 0, panel_button_h = 0;

  // The save and load screen: ten slots in two columns, page buttons along
  // the bottom, the preview of the slot under the pointer at the bottom
  // right, the command buttons along the top.
  struct Rect {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  };
  int slot_w = 0, slot_h = 0, slot_x = 0, slot_y = 0, slot_dx = 0, slot_dy = 0;
  int label_x = 0, label_y = 0;
  int page_w = 0, page_h = 0, page_x = 0, page_y = 0, page_dx = 0;
  int thumb_w = 0, thumb_h = 0, thumb_x = 0, thumb_y = 0;
  Rect save_close, save_delete, save_copy, save_move, save_prev, save_next;

  // The backlog list: the text area, the scroll bar with its arrows and
  // thumb, the voice-replay buttons.
  int log_text_x = 0, log_text_y = 0, log_text_w = 0, log_text_h = 0, log_row_h = 0;
  int log_voice_x = 0, log_voice_size = 0;
  int log_bar_x = 0, log_bar_y = 0, log_bar_w = 0, log_bar_h = 0;
  int log_arrow = 0;  // side of the square arrows
  int log_thumb_w = 0, log_thumb_h = 0, log_track_top = 0, log_track_bottom = 0;

  // The configuration screen: numbered controls with a label each.
  struct Control {
    int number = 0;
    Rect rect;
    const char* label = "";  // drawn in capitals in the screen's picture
  };
  std::vector<Control> controls;
  int knob_w = 0, knob_h = 0;

  // The gallery: one page of picture entries.
  int gallery_thumb_w = 0, gallery_thumb_h = 0, gallery_x = 0, gallery_y = 0;
  Rect gallery_exit;
};

StarterLayout starterLayout(StarterSize size);

// A commented TOML description for "velm-pack config build" with the
// starter layout; `game_name` goes into [game].
std::string starterDescription(StarterSize size, const std::string& game_name = "My Game");

// velm-pack new DIR [--size WxH]
int newGameCommand(const std::vector<std::string>& args);

}  // namespace velm
