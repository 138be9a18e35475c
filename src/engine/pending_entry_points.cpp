// Entry points of subsystems that are not built yet. Each does nothing (or
// reports "nothing happening") so the frame loop runs in its full order; a
// module that arrives removes its operations from this file.
#include "engine/engine.h"
#include "engine/entry_points.h"

namespace velm {

void backlogFrame(Engine&) {}
void configFrame(Engine&) {}
void closeBacklogList(Engine& e) { e.state.overlay_mode = 0; }
void closeBacklogReplay(Engine& e) { e.state.overlay_mode = 0; }
void closeConfigScreen(Engine& e, int) { e.state.overlay_mode = 0; }
void closeSaveScreen(Engine& e) { e.state.overlay_mode = 0; }
void closeView(Engine&) {}
void showPanel(Engine&, const std::string&, int) {}
bool popupClick(Engine&, int) { return false; }
void panelClick(Engine&) {}
void trackPanel(Engine&) {}
void trackPopup(Engine&) {}
void setScreenMode(Engine&, int) {}
void openSaveScreen(Engine&, int) {}
void openConfigScreen(Engine&) {}
void openBacklogList(Engine&) {}
void openBacklogReplay(Engine&) {}
void backlogListTrack(Engine&) {}
void backlogListClick(Engine&) {}
void backlogReplayClick(Engine&) {}
void backlogListRelease(Engine&) {}
void backlogListWheel(Engine&) {}
void backlogReplayWheel(Engine&) {}
void configTrack(Engine&) {}
void configClick(Engine&) {}
void saveScreenHover(Engine&) {}
void saveScreenClick(Engine&) {}
void viewTrack(Engine&) {}
void viewClick(Engine&) {}
void viewWheel(Engine&) {}

}  // namespace velm

namespace velm {

void refreshMenuItems(Engine&, int) {}
void openView(Engine&, int) {}
void endRecollection(Engine&) {}
void debugScriptChanged(Engine&) {}
void playAnimation(Engine&, const std::string&) {}
void initGallery(Engine&) {}
void markPictureSeen(Engine&, const std::string&) {}
void initDebugWindow(Engine&) {}

}  // namespace velm
