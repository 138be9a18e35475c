// The backlog screens are not built yet: opening does nothing, and a row
// that is somehow open takes the player's input and closes back to the story.
#include "screens/backlog.h"

#include "engine/engine.h"

namespace velm {

namespace {

void listTrack(Engine&) {}
Routed listClick(Engine&, int&) { return Routed::kTaken; }
Routed listRelease(Engine&, int) { return Routed::kTaken; }
Routed listWheel(Engine&) { return Routed::kTaken; }
Routed replayClick(Engine&, int&) { return Routed::kTaken; }
Routed replayWheel(Engine&) { return Routed::kTaken; }

}  // namespace

void openBacklogList(Engine&) {}
void closeBacklogList(Engine& e) { e.state.overlay_mode = kOverlayNone; }
void backlogFrame(Engine&) {}
void openBacklogReplay(Engine&) {}
void closeBacklogReplay(Engine& e) { e.state.overlay_mode = kOverlayNone; }

const ScreenOps kBacklogListScreen{
    .name = "backlog list",
    .holds_story = true,
    .frame = backlogFrame,
    .track = listTrack,
    .click = listClick,
    .release = listRelease,
    .wheel = listWheel,
    .close = closeBacklogList,
};

// The replay shows past pages in the message window itself.
const ScreenOps kBacklogReplayScreen{
    .name = "backlog replay",
    .holds_story = true,
    .click = replayClick,
    .wheel = replayWheel,
    .layer = ScreenLayer::kInWindow,
    .close = closeBacklogReplay,
};

}  // namespace velm
