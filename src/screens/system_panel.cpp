// The panel and the popups are not built yet: no panel opens, and no popup
// takes a click.
#include "screens/system_panel.h"

#include "engine/engine.h"

namespace velm {

namespace {

void trackPanel(Engine&) {}
Routed panelClick(Engine&, int&) { return Routed::kTaken; }
void drawPanel(Engine&, PixelView) {}
void trackPopup(Engine&) {}
Routed popupClick(Engine&, int&) { return Routed::kPassed; }
void drawPopup(Engine&, PixelView) {}

}  // namespace

void showPanel(Engine&, const std::string&, int) {}
void refreshMenuItems(Engine&, int) {}

const ScreenOps kPanelScreen{
    .name = "panel",
    .track = trackPanel,
    .click = panelClick,
    .draw = drawPanel,
};

const ScreenOps kPopupScreen{
    .name = "popup",
    .track = trackPopup,
    .click = popupClick,
    .draw = drawPopup,
};

}  // namespace velm
