// The handlers of every command that is not control flow: each reads its
// operands from the record, changes the interpreter's own state and calls the
// operation of the module that owns the effect.
#pragma once

#include <string>

#include "script/interpreter/variables.h"
#include "script/opcodes.h"

namespace velm {

struct Engine;
struct ScriptReader;

enum class CommandResult {
  kContinue,   // common end: the next record, yielding only when S10 is set
  kYield,      // go on at the next record in a later frame
  kStay,       // stay on this record (yield)
  kResumeSet,  // the handler set resume_pc itself; go on at once
};

CommandResult executeCommand(Engine& e, ScriptReader& r, Opcode opcode);

// Clears the game variables and sets the values derived from the
// configuration (the effect of GAMEINIT and of start-up).
void resetVariables(Engine& e);

// Reports of variable access go to the script report.
ReportSink reportSinkFor(Engine& e);

}  // namespace velm
