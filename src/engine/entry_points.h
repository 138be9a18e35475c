// The operations of other subsystems that the frame loop, start-up and input
// routing call. Each belongs to its module; until a module is built, its
// operation here does nothing (see pending_entry_points.cpp) and moves into
// its module's own source when that module arrives.
#pragma once

#include <string>

namespace velm {

struct Engine;

// Input.
bool frameInput(Engine& e);
// Sound.
void soundFrame(Engine& e);
bool voicePlaying(Engine& e);
// Message window and text.
void windowButtonsRefresh(Engine& e);
void pageBreak(Engine& e);
void textFrame(Engine& e);
// Interpreter: 0 = go on, 1 = wait.
int interpreterStep(Engine& e);
int systemVariable(Engine& e, int index);
void setSystemVariable(Engine& e, int index, int value);
// Composition.
void composeFrame(Engine& e);
// Service screens.
void backlogFrame(Engine& e);
void configFrame(Engine& e);
void closeBacklogList(Engine& e);
void closeBacklogReplay(Engine& e);
void closeConfigScreen(Engine& e, int revert);
void closeSaveScreen(Engine& e);
void overlay6Leave(Engine& e);
void titleLeave(Engine& e);
void closeView(Engine& e);
void closeChoices(Engine& e);
void closeClickMap(Engine& e);
// Persistent data (slot 0) and numbered slots; true = failed.
bool saveGame(Engine& e, int slot);

// Settings of the G bank (player settings G52..G99).
int settingValue(Engine& e, int index);
// Interpreter: start a script by name (call = 0 drops the call stack).
void jumpToScript(Engine& e, const std::string& name, int call);
// True when the text line being shown was read before.
bool currentLineRead(Engine& e);

// Typing state of the message text: 0 done, 1 typing, 2 finish at next frame.
int typingState(Engine& e);
void setTypingState(Engine& e, int value);
void finishTyping(Engine& e);
// Message window: quick actions, buttons, hide/show requests.
void quickAction(Engine& e, int action);
bool clickButton(Engine& e);
void windowButtonRelease(Engine& e);
bool windowCloseRequestPending(Engine& e);
void requestWindowOpen(Engine& e);
void releaseEmergencyPicture(Engine& e);
// Sound.
void stopVoice(Engine& e);
void applyVolumes(Engine& e);
// Transitions: a click ends the running transition at once.
void endTransitionByClick(Engine& e);
// System panel, popup menu and menu bar.
void showPanel(Engine& e, const std::string& text, int kind);
bool popupClick(Engine& e, int buttons);
void panelClick(Engine& e);
void trackPanel(Engine& e);
void trackPopup(Engine& e);
// Display modes.
void setScreenMode(Engine& e, int mode);
// Service screens.
void openSaveScreen(Engine& e, int save);
void openConfigScreen(Engine& e);
void openBacklogList(Engine& e);
void openBacklogReplay(Engine& e);
void backlogListTrack(Engine& e);
void backlogListClick(Engine& e);
void backlogReplayClick(Engine& e);
void backlogListRelease(Engine& e);
void backlogListWheel(Engine& e);
void backlogReplayWheel(Engine& e);
void configTrack(Engine& e);
void configClick(Engine& e);
void saveScreenHover(Engine& e);
void saveScreenClick(Engine& e);
void overlay6Click(Engine& e);
// Story screens.
void choiceHover(Engine& e);
void choicePick(Engine& e);
void titleTrack(Engine& e);
void titleClick(Engine& e);
void viewTrack(Engine& e);
void viewClick(Engine& e);
void viewWheel(Engine& e);

}  // namespace velm
