// The save and load screen is not built yet: opening does nothing, and an
// open row takes the player's input until it closes.
#include "screens/save_screen.h"

#include "engine/engine.h"

namespace velm {

namespace {

void saveScreenHover(Engine&) {}
Routed saveScreenClick(Engine&, int&) { return Routed::kTaken; }
Routed saveScreenWheel(Engine&) { return Routed::kRefused; }

}  // namespace

void openSaveScreen(Engine&, int) {}
void closeSaveScreen(Engine& e) { e.state.overlay_mode = kOverlayNone; }

const ScreenOps kSaveLoadScreen{
    .name = "save/load",
    .holds_story = true,
    .track = saveScreenHover,
    .click = saveScreenClick,
    .wheel = saveScreenWheel,
    .close = closeSaveScreen,
};

}  // namespace velm
