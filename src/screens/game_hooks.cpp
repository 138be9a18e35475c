#include "screens/game_hooks.h"

#include "engine/engine.h"

namespace velm {

namespace {

// A click the module leaves unconsumed goes on to the story.
Routed titleClick(Engine&, int&) { return Routed::kPassed; }
void titleTrack(Engine&) {}
void titleLeave(Engine&) {}
void titleRebuild(Engine&) {}
void titleDraw(Engine&, PixelView) {}
Routed overlay6Click(Engine&, int&) { return Routed::kPassed; }
void overlay6Leave(Engine&) {}
void overlay6Rebuild(Engine&) {}
void overlay6Draw(Engine&, PixelView) {}

}  // namespace

void titleMapHook(Engine&) {}
void sceneHook(Engine&) {}
void captureHook(Engine&) {}
void actionHook(Engine&) {}

const ScreenOps kTitleScreen{
    .name = "title",
    .track = titleTrack,
    .click = titleClick,
    .draw = titleDraw,
    .rebuild = titleRebuild,
    .close = titleLeave,
};

// The story goes on under the module's screen.
const ScreenOps kGameOverlayScreen{
    .name = "game screen",
    .click = overlay6Click,
    .draw = overlay6Draw,
    .rebuild = overlay6Rebuild,
    .close = overlay6Leave,
};

}  // namespace velm
