// The state of the text module as one record of the Engine: the glyph atlas,
// the message page, the message window with its pictures, quick buttons and
// fades, the backlog lists the window writes, and the choice plates and click
// maps.
//
// Pictures are plain 32-bit images held here: the engine draws in software,
// so a window picture is drawn straight from its image and nothing has to be
// remade after a display-mode change. An absent picture is an empty image
// (width 0).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/engine_config.h"
#include "graphics/image.h"
#include "text/text_renderer.h"

namespace velm {

inline constexpr int kQuickButtonCount = 16;
inline constexpr int kChoiceLimit = 20;
// The backlog keeps at most this many pages; one more drops the oldest 50.
inline constexpr std::size_t kBacklogPages = 300;
inline constexpr std::size_t kBacklogDropped = 50;

// Quick button n (1 ... 16): its three state pictures ("SYS_QBnnA/B/C").
struct QuickButton {
  Image normal;    // A: the button exists only when this one does
  Image lit;       // B
  Image pressed;   // C
  int state = -1;  // -1 absent, 0 normal, 1 highlighted, 2 pressed or switched on
};

// The three parallel lists of finished pages, oldest first.
struct BacklogStore {
  std::vector<std::string> backlog_text;   // the page's lines joined with "\n"
  std::vector<std::string> backlog_scene;  // background, then "," and each sprite name
  std::vector<std::string> backlog_voice;  // speaker name "," voice name
};

// The window's alphas of one frame: w for the window picture, t for the
// text, name, face and buttons.
struct WindowAlphas {
  int window = 0;
  int text = 0;
};

struct MessageWindow {
  // Both layout sets after the derive switch, and the one in use.
  WindowLayout set_a;
  WindowLayout set_b;
  WindowLayout layout;
  int layout_set = 0;  // 0 = A, 1 = B: the message-window layout variable

  Image window_parts;      // "win_parts": the cells plates are built from
  Image window_picture;    // "sys_tw" ("sys_tw2" while S990 is non-zero)
  Image name_plate;        // "sys_np"
  Image name_text;         // the speaker's name, nameTextWidth x nameTextHeight
  Image click_wait;        // "sys_clickw": a strip of equal cells
  Image choice_plate;      // "sys_sel" (a 500 x 40 plate when missing)
  Image choice_plate_lit;  // "sys_sel2" (empty when missing)
  // Backlog parts, loaded here for the backlog screen: "sys_bl_bar",
  // "sys_bl_cur", "sys_bl_up1", "sys_bl_up2", "sys_bl_down1",
  // "sys_bl_down2", "sys_bl_vr1", "sys_bl_vr2" in this order.
  std::array<Image, 8> backlog_parts;
  std::array<QuickButton, kQuickButtonCount + 1> buttons;  // 1 ... 16
  int hovered_button = 0;

  int window_fade_style = 0;  // 0: steps of 50, 2: steps of 20
  // The player hid an open window; the click that shows it opens it again.
  bool hidden_open = false;
  int click_wait_frames = 0;
  int click_wait_cell = 0;
  int chars_per_frame = 1;  // typing speed; 0 = a whole line at once
  WindowAlphas alphas;      // as last computed by stepWindowFade
  // Changes whenever any of the window's pictures above (window, plate,
  // name, click-wait strip, buttons) gets other pixels: the composer redraws
  // the whole window then.
  std::uint64_t pictures_version = 0;

  // The panic picture "PANIC.BMP" while it is shown.
  Image panic_picture;
  // A face is set: the scene layer sets this with the text indent, and the
  // end of the page removes the face.
  bool face_shown = false;
};

struct ChoiceState {
  int count = 0;
  std::array<int, kChoiceLimit> x1{}, y1{}, x2{}, y2{};
  std::array<int, kChoiceLimit> sx{}, sy{};  // click map: source corner in the lit picture
  std::array<int, kChoiceLimit> fade{};      // click map: highlight level 0 ... 16
  int fade_step = 1;
  int choice_hover = 0;  // 0 none, else k + 1
  std::array<Image, kChoiceLimit> text_image;
  std::array<Image, kChoiceLimit> text_image_lit;
  Image map_base;
  Image map_lit;
  // The map's base picture left as the background when the map closed; the
  // scene layer takes it (takeClickMapBackground).
  std::optional<Image> left_background;
};

struct TextState {
  GlyphAtlas atlas;
  TextLayout text_layout;  // cw, lh, columns and indent option in force
  PageText page;
  MessageWindow window;
  ChoiceState choices;
  BacklogStore backlog;
};

}  // namespace velm
