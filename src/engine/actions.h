// The quick actions (QuickAction in core/state_names.h), shared by keys,
// the window's quick buttons, the right-click menu and the right-click
// setting.
#pragma once

#include "core/keymap.h"

namespace velm {

struct Engine;

// Runs a quick action; refused while a service screen is open, no story is
// shown, or the gallery is.
void quickAction(Engine& e, int action);
// Runs a named action of the keymap; true when it took the input (a key
// whose action is refused is not taken).
bool runAction(Engine& e, Action action);
// Runs the action a row of the screen table asked for while it took a click
// (a quick button, a right-click menu item), once.
void runRequestedAction(Engine& e);

}  // namespace velm
