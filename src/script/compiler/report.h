// The one report operation for script diagnostics, shared by the compiler
// (kind 2) and the interpreter (kind 1). Reports are kept only when the log
// is enabled (the engine enables it with --debug; the compiler tool always).
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace velm {

struct ScriptReport {
  int kind = 0;
  int level = 0;     // error-log level of the kind
  std::string text;  // formatted line, code page 932
};

struct ScriptReports {
  bool enabled = false;
  std::deque<ScriptReport> lines;  // the most recent kMaxScriptReports
};

inline constexpr std::size_t kMaxScriptReports = 1000;

// Formats one report:
//   1 "%s.S(%d): %s"          level 1 (interpreter and variable access)
//   2 "%s(%d):(COMPILE) %s"   level 1 (compiler)
//   3 "%s(%d):(DEFINE) %s"    level 1
//   4 "%s(%d): %s"            level 3
//   5 "%s(%d): %s"            level 2
// Other kinds are formatted like kind 4.
std::string formatScriptReport(int kind, std::string_view script, int line, std::string_view text);
int scriptReportLevel(int kind);

// Appends the formatted report when the log is enabled; otherwise discards it.
void reportScript(ScriptReports& reports, int kind, std::string_view script, int line,
                  std::string_view text);

}  // namespace velm
