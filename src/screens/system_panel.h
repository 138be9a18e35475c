// The system panel: the confirmation panel (kinds in dialog_open), the
// right-click menu and the menu bar, and the enabling of the window menu's
// items. The panel and the popups are the modal layer above every screen:
// input goes to them first and they draw last.
//
// Operations: showPanel, refreshMenuItems; the rows kPanelScreen and
// kPopupScreen of the screen table.
#pragma once

#include <string>

#include "screens/screen_ops.h"

namespace velm {

struct Engine;

// Opens the confirmation panel with a question or notice of the given kind.
void showPanel(Engine& e, const std::string& text, int kind);
// Enables the window menu's items: mode 3 while a service screen opens
// (all disabled), 0 otherwise (by the save control S0).
void refreshMenuItems(Engine& e, int mode);

extern const ScreenOps kPanelScreen;
extern const ScreenOps kPopupScreen;

}  // namespace velm
