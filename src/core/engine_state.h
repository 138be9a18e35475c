// The engine-wide run-time state that more than one subsystem reads and
// writes. One instance lives in the Engine value; all fields start at zero
// (window_scale at 1.0).
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace velm {

struct EngineState {
  // Frame and display.
  std::int64_t frame_start_ms = 0;
  int frame_count = 0;
  int skip_frames = 0;  // 0..8 whole 16-ms periods the last frame's work took
  int quit_requested = 0;
  int screen_width = 0;
  int screen_height = 0;
  int display_width = 0;  // the back buffer: the picture plus any border around it
  int display_height = 0;
  int display_depth = 32;
  int view_offset_x = 0;
  int view_offset_y = 0;
  int desktop_width = 0;
  int desktop_height = 0;
  double window_scale = 1.0;
  int names_changed = 0;
  int prev_overlay_mode = 0;
  bool standard_size_item_shown = false;

  // Input, updated once a frame.
  int mouse_x = 0;
  int mouse_y = 0;
  int cursor_x = 0;
  int cursor_y = 0;
  int mouse_buttons = 0;
  int wheel_delta = 0;
  std::array<KeyStates, 2> key_states{};
  int key_buffer_index = 0;

  // Story and service state.
  int scene_state = 0;   // 0 stopped, 1 script, 2 choice, 3 click map, 4 title, 5 gallery
  int overlay_mode = 0;  // 0 none, 1 hidden window, 2 backlog, 3 in-window backlog,
                         // 4 config, 5 save/load, 6 game module, 7 emergency picture
  int dialog_open = 0;   // confirmation kind, 0 none
  int wait_kind = 0;     // 0 running, 1 page-end click, 2 other click
  int effect_wait = 0;   // 0 none, 1 unskippable, 2 click ends it, 3 sprite/face change
  int script_rerun = 0;
  int wait_ms = 0;
  int skip_mode = 0;
  int skip_requested = 0;
  int auto_mode = 0;  // 0 off, else the auto speed step 1..16
  int auto_countdown = 0;
  // The action (Action in core/keymap.h) a row of the screen table asked for
  // while it took a click: a quick button, a right-click menu item or the
  // right-click setting. The engine runs it as soon as the row returns; 0 none.
  int requested_action = 0;
};

}  // namespace velm
