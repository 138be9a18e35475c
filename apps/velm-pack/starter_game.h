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
};

StarterLayout starterLayout(StarterSize size);

// A commented TOML description for "velm-pack config build" with the
// starter layout; `game_name` goes into [game].
std::string starterDescription(StarterSize size, const std::string& game_name = "My Game");

// velm-pack new DIR [--size WxH]
int newGameCommand(const std::vector<std::string>& args);

}  // namespace velm
