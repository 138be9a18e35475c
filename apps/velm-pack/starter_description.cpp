// The starter layout and its TOML description.
#include <algorithm>
#include <cstdio>
#include <string>

#include "starter_game.h"

namespace velm {

// Parses "WxH" with sscanf, which must fill exactly three fields. "1280x720" fills 3 and is taken.
// "1280x720p" also fills the fourth %c, so it returns 4 and is refused. "1280" returns 1 and an
// empty string returns EOF, so both are refused.
std::optional<StarterSize> parseStarterSize(const std::string& text) {
  int w = 0;
  int h = 0;
  char x = 0;
  char rest = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3) return std::nullopt;
  // The separator may be either case of x, and each side must lie in 320 ... 16384. So "1280-720"
  // and "300x720" both give nullopt.
  if ((x != 'x' && x != 'X') || w < 320 || h < 240 || w > 16384 || h > 16384) return std::nullopt;
  return StarterSize{w, h};
}

StarterLayout starterLayout(StarterSize size) {
  StarterLayout l;
  l.size = size;
  const int w = size.width;
  const int h = size.height;
  constexpr int kFixed[4][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}};
  // 4 stays when no fixed size matches. Width and height must both match: 1280x720 sets 3, 800x600
  // sets 1, and 1280x768 stays 4.
  l.size_code = 4;
  for (int i = 0; i < 4; ++i) {
    if (kFixed[i][0] == w && kFixed[i][1] == h) l.size_code = i;
  }
  // Everything scales with the height: 20-pixel text at 480 lines.
  l.font_size = std::clamp(h / 24, 12, 72);
  l.char_width = l.font_size + 2;
  l.line_height = l.font_size * 3 / 2;
  // The margin is a 48th of the height but never under 8: 10 at 480 lines, 15 at 720.
  const int margin = std::max(8, h / 48);
  l.rows = 3;
  l.window_w = w - 2 * margin;
  l.window_x = margin;
  l.text_x = margin * 3;
  l.text_y = l.line_height * 4 / 5;
  l.text_w = l.window_w - 2 * l.text_x;
  l.text_h = l.rows * l.line_height + 2;
  // Traced at 640x480: 24 + 92 + 20 + 10 = 146. So window_y = 480 - 146 - 10 = 324, and the
  // window's bottom sits one margin above the picture's bottom.
  l.window_h = l.text_y + l.text_h + l.font_size + l.font_size / 2;
  l.window_y = h - l.window_h - margin;
  // One column is kept spare: text_w 560 / 22 gives 25 cells, so 24 columns at 640x480.
  l.columns = l.text_w / l.char_width - 1;
  // The name plate sits on the window's top edge.
  l.plate_w = std::max(120, w * 15 / 64);
  l.plate_h = l.font_size * 2;
  l.plate_x = margin + margin / 2;
  // plate_y is relative to the window's top and negative. With plate_h 40 it is -(40 - 6) = -34,
  // so all but a sixth of the plate rises above the window.
  l.plate_y = -(l.plate_h - l.plate_h / 6);
  l.name_x = l.font_size * 3 / 5;
  l.name_y = l.font_size / 5;
  // At 480 lines the insets of 12 and 4 leave a 126 x 32 text box inside the 150 x 40 plate.
  l.name_w = l.plate_w - 2 * l.name_x;
  l.name_h = l.plate_h - 2 * l.name_y;
  // Click-wait icon: four square cells in the bottom-right corner.
  l.icon_cell = std::max(12, l.font_size * 4 / 5);
  // Measured inside the window: 620 - 30 - 16 + 8 = 582 at 640x480, so the icon reaches half a
  // cell into the right text inset. icon_y is 146 - 16 - 8 = 122.
  l.icon_x = l.window_w - l.text_x - l.icon_cell + l.icon_cell / 2;
  l.icon_y = l.window_h - l.icon_cell - l.icon_cell / 2;
  // Quick buttons along the bottom edge, left of the icon: skip, auto,
  // backlog, save, load, hide (numbers 1, 4, 3, 5, 6, 2).
  l.button_h = std::max(14, l.font_size * 9 / 10);
  l.button_w = l.button_h * 3;
  const int gap = std::max(4, l.button_h / 4);
  l.button_y = l.window_h - l.button_h - gap;
  // The row is packed leftward from two gaps before the icon: right = 582 - 8 = 574 and left = 574
  // - 6 * 58 + 4 = 230. The sixth button therefore ends exactly at 574.
  const int right = l.icon_x - gap * 2;
  const int left = right - kStarterButtons * (l.button_w + gap) + gap;
  // Screen position i holds button number kOrder[i], stored at index number - 1. At 640x480 skip
  // is at 230, auto 288, backlog 346, save 404, load 462 and hide 520.
  constexpr int kOrder[kStarterButtons] = {1, 4, 3, 5, 6, 2};
  for (int i = 0; i < kStarterButtons; ++i) {
    l.button_x[static_cast<std::size_t>(kOrder[i] - 1)] = left + i * (l.button_w + gap);
  }
  l.choice_w = std::min(w - 2 * margin, w * 500 / 640);
  l.choice_h = l.font_size * 2;
  // At 480 lines the plate is 40 high and the text 20, so the offset is (40 - 20) / 2 - 4 = 6, a
  // little above centre.
  l.choice_text_offset = (l.choice_h - l.font_size) / 2 - l.font_size / 5;
  // The engine centres a choice text in cells of (font size + 16) / 2 a
  // byte: the plate is wide enough for 30 full-width characters, or the
  // picture's width.
  l.choice_w = std::min(w - 2 * margin, std::max(l.choice_w, 30 * (l.font_size + 16) + 16));

  // Everything below is laid out on a 640 x 480 grid and scaled.
  auto sx = [w](int v) { return v * w / 640; };
  // Multiplying before dividing keeps small values exact. At 1280x720 sx(300) = 600 and sy(70) =
  // 105, and at 640x480 both return their argument.
  auto sy = [h](int v) { return v * h / 480; };
  auto rect = [&](int x1, int y1, int x2, int y2) {
    return StarterLayout::Rect{sx(x1), sy(y1), sx(x2), sy(y2)};
  };
  // At width 640 the panel is max(240, 256) = 256 x 128 with 64 x 32 buttons. The 240 floor
  // decides only below width 600.
  l.panel_w = std::max(240, w * 2 / 5);
  l.panel_h = l.panel_w / 2;
  l.panel_button_w = l.panel_w / 4;
  l.panel_button_h = l.panel_h / 4;

  l.slot_w = sx(300);
  l.slot_h = sy(70);  // three label lines of 21 pixels at 480 lines
  l.slot_x = sx(12);
  l.slot_y = sy(50);
  l.slot_dx = sx(308);
  l.slot_dy = sy(72);
  l.label_x = sx(12);
  // label_y stays 4 pixels at every size, unlike the scaled save-screen numbers around it.
  l.label_y = 4;
  l.page_w = sx(36);
  l.page_h = sy(28);
  l.page_x = sx(12);
  l.page_y = sy(428);
  l.page_dx = sx(40);
  l.thumb_w = sx(96);
  l.thumb_h = sy(72);
  l.thumb_x = sx(530);
  l.thumb_y = sy(400);
  l.save_close = rect(560, 12, 630, 40);
  l.save_delete = rect(462, 12, 522, 40);
  l.save_copy = rect(396, 12, 456, 40);
  l.save_move = rect(330, 12, 390, 40);
  l.save_prev = rect(250, 12, 280, 40);
  l.save_next = rect(286, 12, 316, 40);

  l.log_text_x = sx(60);
  l.log_text_y = sy(56);
  l.log_row_h = l.line_height;
  l.log_text_w = sx(500);
  l.log_text_h = (sy(380) / l.log_row_h) * l.log_row_h;
  l.log_voice_size = std::max(16, l.font_size + 6);
  // The voice button sits left of the text with a 6-pixel gap and is clamped at x 0: 60 - 26 - 6 =
  // 28 at 640x480.
  l.log_voice_x = std::max(0, l.log_text_x - l.log_voice_size - 6);
  l.log_bar_w = std::max(20, sx(24));
  l.log_bar_h = l.log_text_h;
  l.log_bar_x = sx(590);
  l.log_bar_y = l.log_text_y;
  l.log_arrow = l.log_bar_w;
  l.log_thumb_w = l.log_bar_w - 4;
  l.log_thumb_h = std::max(20, l.log_bar_h / 10);
  l.log_track_top = l.log_arrow + 4;
  // The lowest y the thumb's top may take. At 480 lines it is 360 - 24 - 4 - 36 = 296, leaving 4
  // pixels above the down arrow, as track_top 28 leaves 4 below the up arrow.
  l.log_track_bottom = l.log_bar_h - l.log_arrow - 4 - l.log_thumb_h;

  // Configuration: three sliders and the volumes on the left, skip and the
  // right button on the right, the closing buttons along the bottom.
  l.knob_w = std::max(8, sx(12));
  l.knob_h = std::max(16, sy(24));
  // Controls are pushed in call order, which is the order the description later lists them. Each
  // rectangle is given on the 640 x 480 grid and scaled through rect.
  auto control = [&](int number, int x1, int y1, int x2, int y2, const char* label) {
    l.controls.push_back({number, rect(x1, y1, x2, y2), label});
  };
  control(82, 180, 60, 400, 84, "TEXT SPEED");
  control(72, 180, 100, 400, 124, "AUTO SPEED");
  control(30, 180, 140, 400, 164, "WINDOW");
  control(24, 180, 190, 400, 214, "VOLUME");
  control(25, 180, 230, 400, 254, "MUSIC");
  control(26, 180, 270, 400, 294, "VOICE");
  control(27, 180, 310, 400, 334, "EFFECTS");
  control(12, 440, 60, 520, 84, "READ");
  control(13, 530, 60, 610, 84, "ALL");
  control(74, 440, 100, 520, 124, "TINT");
  control(75, 530, 100, 610, 124, "NO TINT");
  control(15, 440, 140, 520, 164, "MENU");
  control(16, 530, 140, 610, 164, "HIDE");
  control(65, 20, 420, 120, 448, "CLOSE");
  control(66, 130, 420, 230, 448, "CANCEL");
  control(67, 240, 420, 340, 448, "DEFAULT");
  control(68, 420, 420, 520, 448, "TITLE");
  control(69, 530, 420, 630, 448, "QUIT");

  l.gallery_thumb_w = sx(160);
  l.gallery_thumb_h = sy(120);
  l.gallery_x = sx(40);
  l.gallery_y = sy(70);
  l.gallery_exit = rect(550, 12, 630, 44);
  return l;
}

// Builds the whole description as one string, line by line, from starterLayout(size). The keys and
// the comments quoting pixel sizes come from the same layout, so text and numbers agree.
std::string starterDescription(StarterSize size, const std::string& game_name) {
  const StarterLayout l = starterLayout(size);
  std::string out;
  auto line = [&](const std::string& s) { out += s + "\n"; };
  // Writes one "key = value" line with an integer value.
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
  line("# CHANGE: the name picks the save folder; the title is the window's.");
  // game_name is pasted between quotes as given, and the same text goes into name, title and
  // registry_key.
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
  // Only a size outside the four fixed ones gets custom_width and custom_height, matching
  // size_code 4.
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
  // Both window sets receive identical numbers, so window_style 0 or 1 gives the same window.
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
  // The arrays follow button-number order, not screen order. At 640x480 buttonX is [230, 520, 346,
  // 288, 404, 462], and buttonY repeats button_y, 124, six times.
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
  line("");
  // Prints a Rect as the four-element array [x1, y1, x2, y2]. This lambda is separate from
  // starterLayout's rect, which builds one.
  auto rect = [&](const char* key, const StarterLayout::Rect& r) {
    line(std::string(key) + " = [" + std::to_string(r.x1) + ", " + std::to_string(r.y1) + ", " +
         std::to_string(r.x2) + ", " + std::to_string(r.y2) + "]");
  };
  std::snprintf(
      buf, sizeof buf,
      "# The confirmation panel \"sys_panel\" (%d x %d) and its buttons (%d x %d) at their "
      "usual places.",
      l.panel_w, l.panel_h, l.panel_button_w, l.panel_button_h);
  line(buf);
  line("[panel]");
  // The panel's sizes appear only in the comment above. Its yes and no button offsets are all
  // written as 0.
  kv("panel_yes_dx", 0);
  kv("panel_yes_dy", 0);
  kv("panel_no_dx", 0);
  kv("panel_no_dy", 0);
  line("");
  line("# The save and load screen (\"sys_sv1\" ... \"sys_sv4\", \"sys_ld1\", \"sys_ld2\"): ten");
  line("# slots in two columns, page buttons along the bottom, the preview of the slot");
  line("# under the pointer at the bottom right. CHANGE the pictures and these numbers");
  line("# together.");
  line("[save_screen]");
  kv("save_slot_w", l.slot_w);
  kv("save_slot_h", l.slot_h);
  kv("save_slot_x", l.slot_x);
  kv("save_slot_y", l.slot_y);
  kv("save_slot_dx", l.slot_dx);
  kv("save_slot_dy", l.slot_dy);
  kv("save_label_x", l.label_x);
  kv("save_label_y", l.label_y);
  kv("save_page_w", l.page_w);
  kv("save_page_h", l.page_h);
  kv("save_page_x", l.page_x);
  kv("save_page_y", l.page_y);
  kv("save_page_dx", l.page_dx);
  kv("save_page_dy", 0);
  kv("save_thumb_in_slot", 0);
  kv("save_thumb_w", l.thumb_w);
  kv("save_thumb_h", l.thumb_h);
  kv("save_thumb_x", l.thumb_x);
  kv("save_thumb_y", l.thumb_y);
  rect("save_close_rect", l.save_close);
  rect("save_delete_rect", l.save_delete);
  rect("save_copy_rect", l.save_copy);
  rect("save_move_rect", l.save_move);
  rect("save_prev_rect", l.save_prev);
  rect("save_next_rect", l.save_next);
  line("");
  line("# The backlog list (\"sys_bl_base\"; scroll bar \"sys_bl_bar\", thumb \"sys_bl_cur\",");
  line("# arrows \"sys_bl_up1/2\", \"sys_bl_down1/2\", voice buttons \"sys_bl_vr1/2\").");
  line("[backlog]");
  kv("log_bar_x", l.log_bar_x);
  kv("log_bar_y", l.log_bar_y);
  kv("log_track_top", l.log_track_top);
  kv("log_track_bottom", l.log_track_bottom);
  // The thumb is 4 narrower than the bar, so an offset of 2 centres it.
  kv("log_thumb_dx", 2);
  kv("log_up_dy", 0);
  // The down arrow's top is one arrow above the bar's bottom: 360 - 24 = 336 at 480 lines.
  kv("log_down_dy", l.log_bar_h - l.log_arrow);
  kv("log_arrow_dx", 0);
  kv("log_text_w", l.log_text_w);
  kv("log_text_h", l.log_text_h);
  kv("log_text_x", l.log_text_x);
  kv("log_text_y", l.log_text_y);
  kv("log_row_h", l.log_row_h);
  kv("log_voice_x", l.log_voice_x);
  line("");
  line("# The configuration screen (\"sys_cfg1\", lit \"sys_cfg2\", slider knob \"sys_cfg3\"):");
  line("# each control number has its meaning in the engine (82 text speed, 72 auto");
  line("# speed, 30 window opacity, 24-27 volumes, 12-13 skip, 74-75 tint of read");
  line("# text, 15-16 right button, 65 close, 66 cancel, 67 defaults, 68 title,");
  line("# 69 quit); a control left out does not exist.");
  line("[config_controls]");
  // Each control becomes a key "control_<number>" holding its rectangle, in the order
  // starterLayout pushed them.
  for (const StarterLayout::Control& c : l.controls) {
    rect(("control_" + std::to_string(c.number)).c_str(), c.rect);
  }
  return out;
}

}  // namespace velm
