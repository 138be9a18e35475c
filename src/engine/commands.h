// Binding script commands to the modules that carry them out: the handlers
// of every command that is not control flow read their operands from the
// record, change the interpreter's own state and call the operation of the
// module that owns the effect.
#pragma once

#include <string>

#include "script/interpreter/interpreter.h"
#include "script/opcodes.h"

namespace velm {

struct Engine;
struct ScriptReader;

CommandResult executeCommand(Engine& e, ScriptReader& r, Opcode opcode);

// Clears the game variables and sets the values derived from the
// configuration (the effect of GAMEINIT and of start-up).
void resetVariables(Engine& e);

// The lower modules' bindings to the modules above them: the interpreter's
// command handlers, the debug window's script listing and report lines, the
// gallery's seen pictures and the message window's face indent. Made once
// with the Engine value.
void bindModules(Engine& e);

// One step of the story's script with what it asks of the screens carried
// out (the choice plates, the click map, the end of a recollection): 0 = go
// on, 1 = yield.
int scriptStep(Engine& e);

}  // namespace velm
