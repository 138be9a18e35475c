// Entry points of subsystems that are not built yet. Each does nothing (or
// reports "nothing happening") so the frame loop runs in its full order; a
// module that arrives removes its operations from this file.
#include "engine/engine.h"
#include "engine/entry_points.h"

namespace velm {

bool frameInput(Engine&) { return false; }
void soundFrame(Engine&) {}
bool voicePlaying(Engine&) { return false; }
void windowButtonsRefresh(Engine&) {}
void pageBreak(Engine&) {}
void textFrame(Engine&) {}
int interpreterStep(Engine&) { return 1; }
int systemVariable(Engine&, int) { return 0; }
void setSystemVariable(Engine&, int, int) {}
void composeFrame(Engine&) {}
void backlogFrame(Engine&) {}
void configFrame(Engine&) {}
void closeBacklogList(Engine& e) { e.state.overlay_mode = 0; }
void closeBacklogReplay(Engine& e) { e.state.overlay_mode = 0; }
void closeConfigScreen(Engine& e, int) { e.state.overlay_mode = 0; }
void closeSaveScreen(Engine& e) { e.state.overlay_mode = 0; }
void overlay6Leave(Engine&) {}
void titleLeave(Engine&) {}
void closeView(Engine&) {}
void closeChoices(Engine&) {}
void closeClickMap(Engine&) {}
bool saveGame(Engine&, int) { return false; }

}  // namespace velm
