// The configuration screen (overlay_mode 4): every player setting of the G
// bank, with sliders and the font chooser.
//
// Operations: openConfigScreen, closeConfigScreen, configFrame; the row
// kConfigScreen of the screen table.
#pragma once

#include "screens/screen_ops.h"

namespace velm {

struct Engine;

void openConfigScreen(Engine& e);
// revert: non-zero puts back the settings as they were when it opened.
void closeConfigScreen(Engine& e, int revert);
void configFrame(Engine& e);

extern const ScreenOps kConfigScreen;

}  // namespace velm
