// The error message box, drawn inside the game's window: a panel with the
// message and an OK button over the picture. Drawn by the backend itself
// rather than by the desktop so that its wait can end when the game is asked
// to close (window closed, SIGTERM), which a desktop's modal box cannot.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/menu_font.h"
#include "platform/sdl/menu_strip.h"

namespace velm {

struct MessageBoxLayout {
  std::vector<std::string> lines;  // UTF-8, wrapped to the panel
  int width = 0;
  int height = 0;
  MenuRect ok_button;  // in panel coordinates
};

// Breaks a UTF-8 message into lines at its line breaks and wherever a line
// would be wider than `max_text_width` pixels (between any two characters:
// Japanese text has no spaces to break at), and sizes the panel.
MessageBoxLayout layoutMessageBox(MenuFont& font, const std::string& utf8_text, int max_text_width);

// Paints the panel into `out`, resized to the layout's size.
void paintMessageBox(MenuFont& font, const MessageBoxLayout& layout, bool ok_hot, FrameBuffer& out);

}  // namespace velm
