// The developer operations around the compiler: the script list (names and
// source paths), compiling one script, compiling into its compiled-script
// file with the up-to-date test, and packing the compiled files into the
// script archive.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/compiler/compiler.h"
#include "script/compiler/source_encoding.h"

namespace velm {

// Two parallel lists: upper-case script names and their source paths.
struct ScriptList {
  std::vector<std::string> names;
  std::vector<std::string> paths;
};

// Every file "NAME.S" in `dir` (extension letter case ignored), names
// upper-cased, sorted by name. nullopt with a message when the folder cannot
// be read or two files give the same name.
std::optional<ScriptList> scanScriptFolder(const std::string& dir, std::string& error);

// Index of a name (letter case ignored), or nullopt.
std::optional<std::size_t> findScript(const ScriptList& list, std::string_view name);

// The compiled-script path: the source path with its last character
// replaced by "CMP" ("A/START.S" -> "A/START.CMP").
std::string compiledPath(const std::string& source_path);

// Largest source file the compiler reads.
inline constexpr std::uint64_t kMaxSourceFileSize = 64ull << 20;

// Working state of a run of the compiler. The global definitions are read
// from "_DEF" on the first compilation and kept for the run.
struct CompilerSession {
  ScriptList list;
  CompileOptions options;
  // Sources are UTF-8 when they read as UTF-8, else code page 932, unless
  // the author forces one.
  SourceEncoding encoding = SourceEncoding::kAuto;
  bool definitions_loaded = false;
  bool definitions_missing = false;  // no "_DEF" in the list: no global definitions
  Definitions globals;
  std::optional<CompileResult> last;  // the working state of the last compilation
};

struct ScriptCompilation {
  bool failed = false;  // name not in the list, or a source that cannot be read
  std::string error;
  CompileResult result;
  std::vector<SourceIssue> source_issues;  // characters lost in reading the source
};

// Reads a source file as the session's encoding says, split into lines;
// characters that cannot be read (or written in code page 932) are
// reported in `issues`. nullopt when the file cannot be read.
std::optional<std::vector<std::string>> readScriptSource(const std::string& path,
                                                         SourceEncoding encoding,
                                                         std::vector<SourceIssue>& issues);

// Compiles one script into the session's working state (and returns it).
// Diagnostics do not make it fail. A missing "_DEF" means no global
// definitions; a "_DEF" that cannot be read fails.
ScriptCompilation compileScript(CompilerSession& session, std::string_view name);

enum class CompileStatus {
  kWritten,   // compiled and written (diagnostics may have been reported)
  kUpToDate,  // the compiled file is newer than the source: left alone
  kRejected,  // compiled, but the image could not be read back: nothing written
  kFailed,    // name not in the list, unreadable source, unwritable file
};

struct FileCompilation {
  CompileStatus status = CompileStatus::kFailed;
  std::string error;
  std::vector<CompileDiagnostic> diagnostics;
  std::vector<SourceIssue> source_issues;  // characters lost in reading the source
};

// Mode 0 writes the working state of the last compilation without
// compiling; mode 1 compiles only when the source is newer than the
// compiled file; mode 2 always compiles. Modes 0 and 1 leave an up-to-date
// file alone. The file is written atomically, even when diagnostics were
// reported, unless the script was rejected.
FileCompilation compileToFile(CompilerSession& session, std::string_view name, int mode);

// compileToFile of every listed script, in list order, spread over up to
// `threads` threads (each with its own copy of the session's working state);
// the results are in list order, as one thread would give them.
std::vector<FileCompilation> compileAllToFiles(CompilerSession& session, int mode, int threads);

// Packs the compiled files of every listed script, in list order, into a
// script archive at `archive_path`. Returns true on failure with a message.
bool packScripts(const ScriptList& list, const std::string& archive_path, std::string& error);

}  // namespace velm
