// The configuration screen is not built yet: opening does nothing, and an
// open row takes the player's input until it closes.
#include "screens/config_screen.h"

#include "engine/engine.h"

namespace velm {

namespace {

void configTrack(Engine&) {}
Routed configClick(Engine&, int&) { return Routed::kTaken; }
// The wheel does nothing on this screen, and nothing below it sees it.
Routed configWheel(Engine&) { return Routed::kRefused; }
void closeKeepingSettings(Engine& e) { closeConfigScreen(e, 1); }

}  // namespace

void openConfigScreen(Engine&) {}
void closeConfigScreen(Engine& e, int) { e.state.overlay_mode = kOverlayNone; }
void configFrame(Engine&) {}

const ScreenOps kConfigScreen{
    .name = "configuration",
    .holds_story = true,
    .frame = configFrame,
    .track = configTrack,
    .click = configClick,
    .wheel = configWheel,
    .close = closeKeepingSettings,
};

}  // namespace velm
