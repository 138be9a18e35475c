// The script compiler: turns the lines of one script source (code page 932)
// into a compiled script (code, string table, labels). Story lines become
// line records; lines from a rule section header on become strings of the
// rule table. Diagnostics never stop a compilation; a script that the
// interpreter could not read back correctly is marked rejected.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/script_archive.h"

namespace velm {

// Name and replacement pairs, in definition order. Names include their '#'.
struct Definitions {
  std::vector<std::pair<std::string, std::string>> pairs;
};

struct CompileOptions {
  // Byte 524 of the engine configuration file: when set, text lines do not
  // wait for a click on their own (the inserted wait record is a no-op).
  bool no_page_wait = false;
};

struct CompileDiagnostic {
  int line = 0;        // 0-based source line
  std::string text;    // code page 932
  bool fatal = false;  // the image cannot be read back: no file is written
};

struct CompileResult {
  CompiledScript script;  // line_count is the number of source lines
  std::vector<CompileDiagnostic> diagnostics;
  // True when a diagnostic is fatal: more than 256 labels, a record of 256
  // bytes or more, code over 50000 bytes, more than 32767 strings, a block
  // or menu target at 32768 or above, or more than 32767 source lines.
  bool rejected = false;
};

// Splits file bytes into lines at CR LF, LF or CR. A line end at the very end
// of the file does not start another line.
std::vector<std::string> splitSourceLines(std::string_view bytes);

// The global definitions of the definition script "_DEF": from its second
// line on, every line beginning with '#' that holds a tab defines the text
// before the first tab as a name for the text after it.
Definitions readDefinitions(const std::vector<std::string>& def_lines);

// Compiles one script. `lines` are the source lines as split above; the
// line "@end" is appended internally unless the first line begins with
// "#RULE".
CompileResult compileSource(const std::vector<std::string>& lines, const Definitions& globals,
                            const CompileOptions& options);

// Upper-cases the single-byte letters a-z only; double-byte characters,
// whose second byte may be a letter, are left whole.
std::string upperCp932(std::string_view text);

}  // namespace velm
