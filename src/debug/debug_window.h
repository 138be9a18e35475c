// The script author's debug window.
//
// Operations: initDebugWindow, debugScriptChanged.
#pragma once

namespace velm {

struct Engine;

void initDebugWindow(Engine& e);
// The running script changed (a jump, a call or a return).
void debugScriptChanged(Engine& e);

}  // namespace velm
