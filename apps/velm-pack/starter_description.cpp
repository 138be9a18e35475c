// The starter layout and its TOML description.
#include <algorithm>
#include <cstdio>

#include "starter_game.h"

namespace velm {

std::optional<StarterSize> parseStarterSize(const std::string& text) {
  int w = 0;
  int h = 0;
  char x = 0;
  char rest = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3) return std::nullopt;
  if ((x != 'x' && x != 'X') || w < 320 || h < 240 || w > 16384 || h > 16384) return std::nullopt;
  return StarterSize{w, h};
}

StarterLayout starterLayout(StarterSize size) {
  StarterLayout l;
  l.size = size;
  const int w = size.width;
  const int h = size.height;
  constexpr int kFixed[4][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}};
  l.size_code = 4;
  for (int i = 0; i < 4; ++i) {
    if (kFixed[i][0] == w && kFixed[i][1] == h) l.size_code = i;
  }
  // Everything scales with the height: 20-pixel text at 480 lines.
  l.font_size = std::clamp(h / 24, 12, 72);
  l.char_width = l.font_size + 2;
  l.line_height = l.font_size * 3 / 2;
  const int margin = std::max(8, h / 48);
  l.rows = 3;
  l.window_w = w - 2 * margin;
  l.window_x = margin;
  l.text_x = margin * 3;
  l.text_y = l.line_height * 4 / 5;
  l.text_w = l.window_w - 2 * l.text_x;
  l.text_h = l.rows * l.line_height + 2;
  l.window_h = l.text_y + l.text_h + l.font_size + l.font_size / 2;
  l.window_y = h - l.window_h - margin;
  l.columns = l.text_w / l.char_width - 1;
  // The name plate sits on the window's top edge.
  l.plate_w = std::max(120, w * 15 / 64);
  l.plate_h = l.font_size * 2;
  l.plate_x = margin + margin / 2;
  l.plate_y = -(l.plate_h - l.plate_h / 6);
  l.name_x = l.font_size * 3 / 5;
  l.name_y = l.font_size / 5;
  l.name_w = l.plate_w - 2 * l.name_x;
  l.name_h = l.plate_h - 2 * l.name_y;
  // Click-wait icon: four square cells in the bottom-right corner.
  l.icon_cell = std::max(12, l.font_size * 4 / 5);
  l.icon_x = l.window_w - l.text_x - l.icon_cell + l.icon_cell / 2;
  l.icon_y = l.window_h - l.icon_cell - l.icon_cell / 2;
  // Quick buttons along the bottom edge, left of the icon: skip, auto,
  // backlog, save, load, hide (numbers 1, 4, 3, 5, 6, 2).
  l.button_h = std::max(14, l.font_size * 9 / 10);
  l.button_w = l.button_h * 3;
  const int gap = std::max(4, l.button_h / 4);
  l.button_y = l.window_h - l.button_h - gap;
  const int right = l.icon_x - gap * 2;
  const int left = right - kStarterButtons * (l.button_w + gap) + gap;
  constexpr int kOrder[kStarterButtons] = {1, 4, 3, 5, 6, 2};
  for (int i = 0; i < kStarterButtons; ++i) {
    l.button_x[static_cast<std::size_t>(kOrder[i] - 1)] = left + i * (l.button_w + gap);
  }
  l.choice_w = std::min(w - 2 * margin, w * 500 / 640);
  l.choice_h = l.font_size * 2;
  l.choice_text_offset = (l.choice_h - l.font_size) / 2 - l.font_size / 5;
  return l;
}

std::string starterDescription(StarterSize size, const std::string& game_name) {
  const StarterLayout l = starterLayout(size);
  std::string out;
  auto line = [&](const std::string& s) { out += s + "\n"; };
  auto kv = [&](const char* key, int v) { line(std::string(key) + " = " + std::to_string(v)); };
  char buf[256];
  std::snprintf(buf, sizeof buf, "%dx%d", l.size.width, l.size.height);
  const std::string dims = buf;
  line("# The engine configuration of a game, for `velm-pack config build game.toml _CONFIG.VLM`.");
  line("# Every key `velm-pack config dump` prints may be given; a key left out is zero.");
  line("# The layout below fits a picture of " + dims + " and the system pictures `velm-pack new`");
  line("# draws for it; change a picture's size and its numbers here together.");
  line("");
  line("[game]");
  line("# The name picks the save folder; the title is the window's.");
  line("name = \"" + game_name + "\"");
  line("title = \"" + game_name + "\"");
  line("registry_key = \"" + game_name + "\"");
  line("registry_section = \"Game\"");
  line("# The player-set name $0 until the player changes it.");
  line("default_name0 = \"Player\"");
  line("");
  line("[sound]");
  line("# master, music, voice, effects, ambient loop (0-255)");
  line("default_volumes = [255, 200, 255, 220, 160]");
  line("");
  line("[picture]");
  line("# 0 640x480, 1 800x600, 2 1024x768, 3 1280x720, 4 custom_width x custom_height");
  kv("size_code", l.size_code);
  if (l.size_code == 4) {
    kv("custom_width", l.size.width);
    kv("custom_height", l.size.height);
  }
  line("");
  line("[font]");
  line("# 0 mincho, 1 gothic; size of the message text in pixels (8-72)");
  kv("kind", 1);
  kv("size", l.font_size);
  line("");
  line("[text]");
  line("# 0 uses [window_a], 1 [window_b]");
  kv("window_style", 0);
  kv("derive_text_grid", 0);
  line("# y of the option text inside a choice plate (\"sys_sel\")");
  kv("choice_text_offset", l.choice_text_offset);
  line("");
  for (const char* set : {"window_a", "window_b"}) {
    std::snprintf(buf, sizeof buf,
                  "# Message window \"sys_tw\" (%d x %d) at the bottom; a text grid of %d "
                  "columns x %d rows.",
                  l.window_w, l.window_h, l.columns, l.rows);
    line(buf);
    line(std::string("[") + set + "]");
    kv("charWidth", l.char_width);
    kv("lineHeight", l.line_height);
    kv("lineColumns", l.columns);
    kv("lineRows", l.rows);
    kv("windowWidth", l.window_w);
    kv("windowHeight", l.window_h);
    kv("windowX", l.window_x);
    kv("windowY", l.window_y);
    kv("textAreaWidth", l.text_w);
    kv("textAreaHeight", l.text_h);
    kv("textX", l.text_x);
    kv("textY", l.text_y);
    line("");
  }
  line("# Sprites stand on the bottom edge of the picture.");
  line("[sprite]");
  kv("spriteAlign", 0);
  line("");
  std::snprintf(buf, sizeof buf,
                "# \"sys_clickw\": %d cells of %d x %d in the window's bottom-right corner.",
                l.icon_cells, l.icon_cell, l.icon_cell);
  line(buf);
  line("[click_wait]");
  kv("clickWaitCells", l.icon_cells);
  kv("clickWaitDelay", 8);
  kv("clickWaitX", l.icon_x);
  kv("clickWaitY", l.icon_y);
  line("");
  std::snprintf(buf, sizeof buf, "# \"sys_np\" (%d x %d) sits on the window's top edge.", l.plate_w,
                l.plate_h);
  line(buf);
  line("[name_plate]");
  kv("nameWithoutPlate", 0);
  kv("namePlateWidth", l.plate_w);
  kv("namePlateHeight", l.plate_h);
  kv("namePlateX", l.plate_x);
  kv("namePlateY", l.plate_y);
  kv("nameTextWidth", l.name_w);
  kv("nameTextHeight", l.name_h);
  kv("nameTextX", l.name_x);
  kv("nameTextY", l.name_y);
  line("");
  std::snprintf(buf, sizeof buf,
                "# Quick buttons SYS_QB01..06 (%d x %d, pictures A normal, B lit, C pressed):",
                l.button_w, l.button_h);
  line(buf);
  line("# 1 skip, 2 hide, 3 backlog, 4 auto, 5 quick save, 6 quick load.");
  line("[buttons]");
  kv("button_origin", 0);
  std::string xs = "buttonX = [";
  std::string ys = "buttonY = [";
  for (int i = 0; i < kStarterButtons; ++i) {
    xs += (i ? ", " : "") + std::to_string(l.button_x[static_cast<std::size_t>(i)]);
    ys += (i ? ", " : "") + std::to_string(l.button_y);
  }
  line(xs + "]");
  line(ys + "]");
  line("");
  line("[settings]");
  line("# message-window opacity on the first run (0-255)");
  kv("g67_default", 220);
  return out;
}

}  // namespace velm
