// The author's checker: reads every script source of a folder and reports
// the mistakes the compiler lets through or only hints at: unknown commands
// (with the nearest keyword), jumps to missing scripts and labels, undefined
// '#' names, malformed expressions, definitions without a tab, and bytes
// that are not code page 932. Findings are plain English, source text
// quoted as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "script/compiler/driver.h"

namespace velm {

enum class FindingLevel { kError, kWarning };

struct CheckFinding {
  std::string file;  // the source path
  int line = 0;      // 1-based; 0 for the whole file or game
  int column = 0;    // 1-based character of the line; 0 without a line
  FindingLevel level = FindingLevel::kError;
  std::string message;  // UTF-8
  std::string source;   // the source line, UTF-8, quoted under the message
};

struct CheckReport {
  std::vector<CheckFinding> findings;  // by file, then line
  int errors = 0;
  int warnings = 0;
  int scripts = 0;
};

// Checks every script of the list. With a game folder, also the pictures,
// voices, effects and music the scripts name against its archives, the
// pages of text against its message window, and the system pictures its
// configuration needs.
CheckReport checkScripts(const ScriptList& list, SourceEncoding encoding,
                         const std::string& game_dir = {});

// "FILE:LINE:COL: error: message" and, on the next line, the source line
// quoted ("FILE: warning: message" without a line).
std::string formatFinding(const CheckFinding& finding);

// The compiler's own diagnostic (code page 932) in English.
std::string translateDiagnostic(const std::string& text);

// The candidate nearest to a misspelt name by edit distance (letter case
// ignored), or empty when none is close.
std::string suggestName(std::string_view word, const std::vector<std::string>& candidates);

// The keyword (without its trailing blank) nearest to a misspelt command
// word by edit distance, or empty when none is close.
std::string suggestCommand(std::string_view word);

// A problem with an expression's form ("operator '+' has no right-hand
// side"), or empty when the expression is well formed. `text` is upper-cased.
std::string expressionProblem(std::string_view text);

// The message for a command keyword the compiler does not know, with its
// suggestion: "unknown command '@SELCT'; did you mean '@SELECT'?". `command`
// is the text after the '@', upper-cased.
std::string unknownCommandMessage(std::string_view command);

}  // namespace velm
