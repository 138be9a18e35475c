// Entry points of subsystems that are not built yet. Each does nothing (or
// reports "nothing happening") so the frame loop runs in its full order; a
// module that arrives removes its operations from this file.
#include "engine/engine.h"
#include "engine/entry_points.h"

namespace velm {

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
int settingValue(Engine&, int) { return 0; }
void jumpToScript(Engine&, const std::string&, int) {}
bool currentLineRead(Engine&) { return false; }
int typingState(Engine&) { return 0; }
void setTypingState(Engine&, int) {}
void finishTyping(Engine&) {}
void quickAction(Engine&, int) {}
bool clickButton(Engine&) { return false; }
void windowButtonRelease(Engine&) {}
bool windowCloseRequestPending(Engine&) { return false; }
void requestWindowOpen(Engine&) {}
void releaseEmergencyPicture(Engine&) {}
void stopVoice(Engine&) {}
void applyVolumes(Engine&) {}
void endTransitionByClick(Engine& e) { e.state.effect_wait = 0; }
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
void overlay6Click(Engine&) {}
void choiceHover(Engine&) {}
void choicePick(Engine&) {}
void titleTrack(Engine&) {}
void titleClick(Engine&) {}
void viewTrack(Engine&) {}
void viewClick(Engine&) {}
void viewWheel(Engine&) {}

}  // namespace velm
