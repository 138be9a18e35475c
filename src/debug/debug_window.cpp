// The debug window is not built yet.
#include "debug/debug_window.h"

namespace velm {

void initDebugWindow(Engine&) {}
void debugScriptChanged(Engine&) {}

}  // namespace velm
