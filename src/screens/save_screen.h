// The save and load screen (overlay_mode 5): ten pages of slot cards with
// labels and previews; saving, loading, deleting, copying and moving slots.
//
// Operations: openSaveScreen, closeSaveScreen; the row kSaveLoadScreen of
// the screen table.
#pragma once

#include "screens/screen_ops.h"

namespace velm {

struct Engine;

// save: 1 opens the screen for saving, 0 for loading.
void openSaveScreen(Engine& e, int save);
void closeSaveScreen(Engine& e);

extern const ScreenOps kSaveLoadScreen;

}  // namespace velm
