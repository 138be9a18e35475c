// Save data is not built yet: nothing is written or read.
#include "screens/save_data.h"

namespace velm {

bool saveGame(Engine&, int) { return false; }
void loadGame(Engine&, int) {}
void quickSave(Engine&) {}
void autoSave(Engine&) {}

}  // namespace velm
