// The operations of other subsystems that the frame loop, start-up and input
// routing call. Each belongs to its module; until a module is built, its
// operation here does nothing (see pending_entry_points.cpp) and moves into
// its module's own source when that module arrives.
#pragma once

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

}  // namespace velm
