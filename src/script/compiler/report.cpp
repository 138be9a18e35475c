/*
 * Formats and stores script diagnostics. reportScript builds the line with formatScriptReport,
 * pairs it with its kind's level and keeps it in a bounded queue.
 */
#include "script/compiler/report.h"

namespace velm {

std::string formatScriptReport(int kind, std::string_view script, int line, std::string_view text) {
  std::string out(script);
  switch (kind) {
    case 1:
      out += ".S(" + std::to_string(line) + "): ";
      break;
    case 2:
      out += "(" + std::to_string(line) + "):(COMPILE) ";
      break;
    case 3:
      out += "(" + std::to_string(line) + "):(DEFINE) ";
      break;
    default:
      out += "(" + std::to_string(line) + "): ";
      break;
  }
  out += text;
  return out;
}

int scriptReportLevel(int kind) {
  switch (kind) {
    case 1:
    case 2:
    case 3:
      return 1;
    case 5:
      return 2;
    default:
      return 3;
  }
}

void reportScript(ScriptReports& reports, int kind, std::string_view script, int line,
                  std::string_view text) {
  if (!reports.enabled) return;
  // Dropping the oldest before pushing keeps the queue at most kMaxScriptReports long; the 1001st
  // report evicts the first.
  if (reports.lines.size() >= kMaxScriptReports) reports.lines.pop_front();
  reports.lines.push_back(
      {kind, scriptReportLevel(kind), formatScriptReport(kind, script, line, text)});
}

}  // namespace velm
