// Save data: the persistent data (slot 0) and the numbered slots, the
// quick-save ring and the save made at each choice point.
//
// Operations: saveGame, loadGame, quickSave, autoSave.
#pragma once

namespace velm {

struct Engine;

// True = failed.
bool saveGame(Engine& e, int slot);
void loadGame(Engine& e, int slot);
void quickSave(Engine& e);
void autoSave(Engine& e);

}  // namespace velm
