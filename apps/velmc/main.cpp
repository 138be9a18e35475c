// velmc: the game author's script tool. Compiles script sources into
// compiled-script files, packs them into the script archive and lists
// compiled images.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/script_archive.h"
#include "engine/engine.h"
#include "engine/program.h"
#include "engine/startup.h"
#include "graphics/picture_sheets.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "script/compiler/checker.h"
#include "script/compiler/command_reference.h"
#include "script/compiler/disassembler.h"
#include "script/compiler/driver.h"
#include "script/compiler/report.h"

namespace velm {
namespace {

// Exit statuses returned by every command: 0 on success, 1 when findings stop the run, 2 for
// unreadable or unwritable files and for bad usage. main also returns 1 when an exception escapes.
constexpr int kExitOk = 0;
constexpr int kExitDiagnostics = 1;
constexpr int kExitFileError = 2;

// Byte of the engine configuration file that turns off the automatic wait
// after text lines.
constexpr std::size_t kNoPageWaitByte = 524;

// The help goes to the stream passed in. run uses stdout when help is asked for (status 0) and
// stderr when no command is given (status 2).
void usage(std::FILE* out) {
  std::fputs(
      "usage: velmc COMMAND [OPTIONS] ARGS...\n"
      "\n"
      "Commands:\n"
      "  check [--game DIR] [--encoding E] [SRC_DIR]\n"
      "      Check every script source of SRC_DIR (default: the game folder)\n"
      "      without writing anything: unknown commands, the number and kind of\n"
      "      each command's parameters, missing scripts and labels (with the\n"
      "      nearest name), undefined #names, malformed expressions, blocks never\n"
      "      closed, choices without lines of their own, the gallery definition\n"
      "      _VIEW, _DEF lines without a tab, characters that cannot be read.\n"
      "      With --game, also the pictures, sprite and background groups,\n"
      "      voices, effects, music and movies the scripts name (against the\n"
      "      game's archives), pages of text that do not fit the message window,\n"
      "      choice texts wider than their plate, and the system pictures the\n"
      "      configuration needs with their sizes.\n"
      "  compile [--all] [--strict] [--allow-errors] [--config FILE] DIR\n"
      "      Check, then compile every changed script source NAME.S in DIR (all\n"
      "      of them with --all) into NAME.CMP next to the source.\n"
      "  pack DIR OUT.vlm\n"
      "      Pack the compiled scripts of DIR, sorted by name, into a script archive.\n"
      "  build [--all] [--strict] [--allow-errors] [--config FILE] DIR OUT.vlm\n"
      "      Check, compile the changed scripts, then pack. Any error stops it\n"
      "      with status 1 before anything is written (the old archive stays).\n"
      "  dump FILE.CMP\n"
      "  dump ARCHIVE.vlm [NAME]\n"
      "      List a compiled script: header, records, labels and strings; an\n"
      "      archive without a name lists its scripts.\n"
      "  reference\n"
      "      Print the command list of the language reference (Markdown), made\n"
      "      from the compiler's command table.\n"
      "  sheets --game DIR [--sprites|--backgrounds] OUT_DIR\n"
      "      Render every background (default) or sprite rule group of the game\n"
      "      to a BMP file named by its group header, to check the composites.\n"
      "\n"
      "Messages are FILE:LINE:COLUMN: error|warning: message, followed by the\n"
      "source line; lines and columns count from 1.\n"
      "\n"
      "Options:\n"
      "  --all            compile every script, not only the changed ones\n"
      "  --strict         warnings stop compile and build too\n"
      "  --allow-errors   compile and pack even when errors were found (what\n"
      "                   the compiler cannot read becomes no-operation records)\n"
      "  --report-format  print the compiler's own diagnostics as\n"
      "                   NAME(LINE):(COMPILE) TEXT with 0-based line numbers\n"
      "  --encoding E     utf-8 or cp932: read every source so. By default a\n"
      "                   source that is valid UTF-8 (with or without a byte-order\n"
      "                   mark) is UTF-8, any other is code page 932\n"
      "  --allow-unknown  unknown commands are warnings and compile as\n"
      "                   no-operation records\n"
      "  --config FILE    engine configuration file whose byte 524 turns off the\n"
      "                   wait after text lines (default: DIR/_CONFIG.VLM if present)\n"
      "\n"
      "Exit status: 0 success; 1 an error was found (by check, compile or build),\n"
      "or a warning under --strict; 2 a file could not be read or written, or\n"
      "bad usage.\n",
      out);
}

// Options shared by check, compile, build and pack, filled by parseArgs. Empty game and config
// strings mean the option was not given. positional keeps the other arguments in order, and each
// command checks how many there are: check takes at most one, compile one, pack and build two.
struct CompileArgs {
  bool all = false;
  bool strict = false;
  bool report_format = false;
  bool allow_unknown = false;
  bool allow_errors = false;
  // This stays kAuto unless --encoding is given; pack refuses any other value.
  SourceEncoding encoding = SourceEncoding::kAuto;
  std::string game;
  std::string config;
  std::vector<std::string> positional;
};

// Walks the arguments once. An option that takes a value consumes the next argument through ++i,
// and a repeated option keeps its last value. It returns false with a message on the first
// problem, leaving out partly filled. Example: {"--encoding", "cp932", "src"} gives encoding
// kCp932 and positional {"src"}.
bool parseArgs(const std::vector<std::string>& args, CompileArgs& out, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--all") {
      out.all = true;
    } else if (a == "--strict") {
      out.strict = true;
    } else if (a == "--report-format") {
      out.report_format = true;
    } else if (a == "--allow-unknown") {
      out.allow_unknown = true;
    } else if (a == "--allow-errors") {
      out.allow_errors = true;
    } else if (a == "--encoding") {
      // The value must be present and spelled exactly utf-8, UTF-8 or cp932; "utf8" or "CP932" is
      // refused.
      if (i + 1 >= args.size() ||
          (args[i + 1] != "utf-8" && args[i + 1] != "UTF-8" && args[i + 1] != "cp932")) {
        error = "--encoding takes utf-8 or cp932";
        return false;
      }
      // Both UTF-8 spellings map to kUtf8.
      out.encoding = args[++i] == "cp932" ? SourceEncoding::kCp932 : SourceEncoding::kUtf8;
    } else if (a == "--game") {
      if (i + 1 >= args.size()) {
        error = "--game needs a folder";
        return false;
      }
      out.game = args[++i];
    } else if (a == "--config") {
      if (i + 1 >= args.size()) {
        error = "--config needs a file";
        return false;
      }
      out.config = args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option '" + a + "'";
      return false;
    } else {
      out.positional.push_back(a);
    }
  }
  return true;
}

// Reads byte 524 of the configuration file. An explicit file must exist; the
// default one is optional.
bool readNoPageWait(const std::string& dir, const CompileArgs& args, bool& no_page_wait) {
  // An explicit --config path is used as given. Only the default name gets the case-insensitive
  // lookup.
  std::string path = args.config;
  if (path.empty()) {
    // A missing default file is not an error: it returns false with no_page_wait left as it was.
    path = resolvePathIgnoringCase(joinPath(dir, "_CONFIG.VLM"));
    if (!fileExists(path)) return false;
  }
  // The read is capped at 1 << 20 bytes. A failed read returns true, which runCompile turns into
  // status 2 before anything is checked.
  std::optional<Bytes> bytes = readFile(path, 1 << 20);
  if (!bytes) {
    std::fprintf(stderr, "velmc: cannot read %s\n", path.c_str());
    return true;
  }
  // Byte 524 only exists in a file of at least 525 bytes, and any nonzero value turns the option
  // on. Example: a 600-byte file whose byte 524 is 1 gives true; a 524-byte file gives false.
  no_page_wait = bytes->size() > kNoPageWaitByte && (*bytes)[kNoPageWaitByte] != 0;
  return false;
}

// Prints the findings of a check; with --allow-unknown an unknown command
// is a warning. Returns the number of errors and warnings.
std::pair<int, int> printFindings(CheckReport& report, bool allow_unknown) {
  // The downgrade is written back into report.findings, and counting happens after it. runCompile
  // uses these counts except under --report-format, where it takes checkScripts' own totals, so
  // there an unknown command still counts as an error.
  int errors = 0;
  int warnings = 0;
  for (CheckFinding& f : report.findings) {
    // rfind with position 0 is a prefix test: the message starts with "unknown command ".
    if (allow_unknown && f.message.rfind("unknown command ", 0) == 0) {
      f.level = FindingLevel::kWarning;
    }
    (f.level == FindingLevel::kError ? errors : warnings) += 1;
    std::printf("%s\n", formatFinding(f).c_str());
  }
  return {errors, warnings};
}

// Checks, then compiles the scripts of DIR; returns the exit status.
// `refused` is set when the scripts must not be packed: an error found
// without --allow-errors, a warning under --strict, or a character that
// cannot be read.
int runCompile(const std::string& dir, const CompileArgs& args, bool* refused = nullptr) {
  std::string error;
  std::optional<ScriptList> list = scanScriptFolder(dir, error);
  if (!list) {
    std::fprintf(stderr, "velmc: %s\n", error.c_str());
    return kExitFileError;
  }
  CompilerSession session;
  session.list = *list;
  session.encoding = args.encoding;
  if (readNoPageWait(dir, args, session.options.no_page_wait)) return kExitFileError;

  // Everything is checked first, so that nothing is written from sources
  // with errors.
  CheckReport check = checkScripts(session.list, args.encoding);
  // Under --report-format nothing is printed here; the findings are printed only if they stop the
  // run.
  const auto [errors, warnings] = args.report_format
                                      ? std::pair<int, int>{check.errors, check.warnings}
                                      : printFindings(check, args.allow_unknown);
  // Example: 0 errors and 3 warnings with --strict is refused with status 1. 2 errors with
  // --allow-errors and no --strict goes on to compile.
  if ((errors > 0 && !args.allow_errors) || (args.strict && errors + warnings > 0)) {
    // The compiler's own form shows only its diagnostics: what stops the
    // build is said in full.
    if (args.report_format) printFindings(check, args.allow_unknown);
    std::fprintf(stderr, "velmc: %zu scripts checked: %d errors, %d warnings; nothing written%s\n",
                 session.list.names.size(), errors, warnings,
                 errors > 0 && !args.allow_errors ? " (--allow-errors writes anyway)" : "");
    // The compile command passes no pointer, so it may be null.
    if (refused) *refused = true;
    return kExitDiagnostics;
  }

  ScriptReports reports;
  reports.enabled = true;  // the tool always prints its diagnostics
  bool must_fail = false;  // characters that cannot be read
  bool file_error = false;
  int compiled = 0;
  int rejected = 0;
  // Scripts compile independently: two threads, the diagnostics printed
  // afterwards in list order.
  std::vector<FileCompilation> results = compileAllToFiles(session, args.all ? 2 : 1, 2);
  // results[i] is read for every listed name, and paths[i] for the same script, so the loop
  // expects one result per script in list order.
  for (std::size_t i = 0; i < session.list.names.size(); ++i) {
    const std::string& name = session.list.names[i];
    FileCompilation& fc = results[i];
    // Unreadable characters only set the flag here. They make the status 1 and keep build from
    // packing.
    if (!fc.source_issues.empty()) must_fail = true;  // printed by the check
    if (args.report_format) {
      for (const CompileDiagnostic& d : fc.diagnostics) {
        // reportScript appends the formatted line to reports.lines; the newest line is printed,
        // converted from code page 932 to UTF-8.
        reportScript(reports, 2, name, d.line, d.text);
        std::printf("%s\n", cp932ToUtf8Lossy(reports.lines.back().text).c_str());
      }
    }
    switch (fc.status) {
      case CompileStatus::kWritten:
        ++compiled;
        break;
      // Counted in neither total.
      case CompileStatus::kUpToDate:
        break;
      // A rejected script is reported on stdout; after the loop any rejection makes the status 2.
      case CompileStatus::kRejected:
        ++rejected;
        std::printf("%s: not written: the script cannot be loaded as compiled\n",
                    session.list.paths[i].c_str());
        break;
      case CompileStatus::kFailed:
        // The loop goes on, so the remaining scripts are still reported before status 2 is
        // returned.
        file_error = true;
        std::fprintf(stderr, "velmc: %s\n", fc.error.c_str());
        break;
    }
  }
  if (session.definitions_missing) {
    std::fprintf(stderr, "velmc: note: no _DEF.S in %s, so no global definitions\n", dir.c_str());
  }
  std::fprintf(stderr, "velmc: %zu scripts, %d compiled, %d rejected; %d errors, %d warnings\n",
               session.list.names.size(), compiled, rejected, errors, warnings);
  // File errors and rejections return before refused is updated from must_fail; build returns at
  // once on status 2 anyway.
  if (file_error) return kExitFileError;
  if (rejected > 0) return kExitFileError;
  if (refused) *refused = must_fail;
  if (must_fail) return kExitDiagnostics;
  return kExitOk;
}

// Scans the folder again, independently of any compile before it. packScripts returns true on
// failure and fills error.
int runPack(const std::string& dir, const std::string& out) {
  std::string error;
  std::optional<ScriptList> list = scanScriptFolder(dir, error);
  if (!list) {
    std::fprintf(stderr, "velmc: %s\n", error.c_str());
    return kExitFileError;
  }
  if (packScripts(*list, out, error)) {
    std::fprintf(stderr, "velmc: %s\n", error.c_str());
    return kExitFileError;
  }
  std::fprintf(stderr, "velmc: packed %zu scripts into %s\n", list->names.size(), out.c_str());
  return kExitOk;
}

// Disassembles one compiled image and prints it converted to UTF-8; what names the file or entry
// in an error message.
int printListing(std::span<const std::uint8_t> image, const std::string& what) {
  std::string error;
  std::optional<std::string> listing = disassembleImage(image, error);
  if (!listing) {
    std::fprintf(stderr, "velmc: %s: %s\n", what.c_str(), error.c_str());
    return kExitFileError;
  }
  std::fputs(cp932ToUtf8Lossy(*listing).c_str(), stdout);
  return kExitOk;
}

// With one argument that is not a script archive, the file is listed as a compiled image; with one
// archive argument, its directory is listed; with two arguments, the named entry is listed. Files
// are read up to 1 << 30 bytes.
int runDump(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) {
    std::fprintf(stderr, "velmc: dump needs FILE.CMP, or ARCHIVE.vlm and a script name\n");
    return kExitFileError;
  }
  std::optional<Bytes> file = readFile(args[0], 1ull << 30);
  if (!file) {
    std::fprintf(stderr, "velmc: cannot read %s\n", args[0].c_str());
    return kExitFileError;
  }
  // With a second argument, the file is parsed as an archive whatever the magic says, and is
  // refused below through dir.magic_ok.
  const bool is_archive = archiveMagicMatches(ArchiveKind::kScript, *file);
  if (args.size() == 1 && !is_archive) return printListing(*file, args[0]);
  std::vector<std::string> reports;
  ArchiveDirectory dir = readScriptArchive(*file, reports);
  // Messages from reading the archive are printed but do not stop the listing.
  for (const std::string& r : reports) std::fprintf(stderr, "velmc: %s\n", r.c_str());
  // Reached with one argument only when the magic matched.
  if (args.size() == 1) {
    // An archive without a script name: list its directory.
    std::printf("script archive, entry size %u, %zu entries\n", dir.entry_size, dir.entries.size());
    for (const ArchiveEntry& e : dir.entries) {
      std::printf("  %-16s read base %u, %u bytes at %u\n", cp932ToUtf8Lossy(e.name).c_str(),
                  e.read_base, e.size, e.offset);
    }
    return kExitOk;
  }
  if (!dir.magic_ok) {
    std::fprintf(stderr, "velmc: %s is not a script archive\n", args[0].c_str());
    return kExitFileError;
  }
  // The name is converted to code page 932 and compared ignoring ASCII case, and the first match
  // wins. Example: "start" finds an entry named START.
  std::string wanted = utf8ToCp932Lossy(args[1]);
  for (const ArchiveEntry& e : dir.entries) {
    if (equalsIgnoreAsciiCase(e.name, wanted)) {
      std::printf("entry %s, read base %u, %u bytes at %u\n", cp932ToUtf8Lossy(e.name).c_str(),
                  e.read_base, e.size, e.offset);
      return printListing(archiveEntryData(*file, e), args[1]);
    }
  }
  std::fprintf(stderr, "velmc: no script %s in %s\n", args[1].c_str(), args[0].c_str());
  return kExitFileError;
}

// velmc check [--game DIR] SRC_DIR: every finding on stdout, a summary on
// stderr, status 1 when an error was found.
int runCheck(const CompileArgs& args) {
  // With no folder argument, the --game folder is also the source folder. Example: check --game G
  // checks G's scripts; check --game G S checks S's scripts against G's assets.
  if (args.positional.size() > 1 || (args.positional.empty() && args.game.empty())) {
    std::fprintf(stderr, "velmc: check needs a script folder (see velmc --help)\n");
    return kExitFileError;
  }
  const std::string dir = args.positional.empty() ? args.game : args.positional[0];
  std::string error;
  std::optional<ScriptList> list = scanScriptFolder(dir, error);
  if (!list) {
    std::fprintf(stderr, "velmc: %s\n", error.c_str());
    return kExitFileError;
  }
  // An empty game string is passed when --game is absent.
  CheckReport report = checkScripts(*list, args.encoding, args.game);
  // Unlike compile, --allow-unknown is not applied: findings are printed with the levels
  // checkScripts gave them.
  for (const CheckFinding& f : report.findings) std::printf("%s\n", formatFinding(f).c_str());
  std::fprintf(stderr, "velmc: checked %d scripts: %d errors, %d warnings\n", report.scripts,
               report.errors, report.warnings);
  // Warnings never change the status of check.
  return report.errors > 0 ? kExitDiagnostics : kExitOk;
}

// velmc sheets --game DIR [--sprites|--backgrounds] OUT_DIR: starts the game
// headless (archives, rule lists, picture store) and writes one BMP file per
// rule group, so an author can check the composite tables by eye.
int runSheets(const std::vector<std::string>& args) {
  std::string game;
  std::string out;
  SheetKind kind = SheetKind::kBackgrounds;
  // This command has its own parser. A --game with no value falls through to the last branch and
  // is refused. Only the first non-option argument becomes the output folder and a second is
  // refused. Of --sprites and --backgrounds, the last one given wins.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--game" && i + 1 < args.size()) {
      game = args[++i];
    } else if (args[i] == "--sprites") {
      kind = SheetKind::kSprites;
    } else if (args[i] == "--backgrounds") {
      kind = SheetKind::kBackgrounds;
    } else if (!args[i].empty() && args[i][0] != '-' && out.empty()) {
      out = args[i];
    } else {
      std::fprintf(stderr, "velmc: sheets: unexpected argument '%s'\n", args[i].c_str());
      return kExitFileError;
    }
  }
  if (game.empty() || out.empty()) {
    std::fprintf(stderr, "velmc: sheets needs --game DIR and an output folder\n");
    return kExitFileError;
  }
  // The output folder is taken from where velmc was started; the engine
  // changes into the game folder.
  std::error_code ec;
  // Failures are stored in ec instead of being thrown.
  std::filesystem::create_directories(out, ec);
  out = std::filesystem::absolute(out, ec).string();
  HeadlessPlatform platform;
  auto engine = std::make_unique<Engine>(platform);
  engine->options.game_dir = game;
  engine->options.headless = true;
  // Each setup step returns true on failure, and || stops at the first failure, so
  // configurePlatform runs only after the configuration was read.
  if (readEngineConfig(*engine) || configurePlatform(*engine)) return kExitFileError;
  initialiseEngine(*engine);
  // initialiseEngine reports failure through startup_failed, not through a return value.
  if (engine->startup_failed) return kExitFileError;
  std::vector<std::string> written;
  std::string error;
  // Returns true on failure with error filled; written collects the paths of the files made.
  if (writePictureSheets(*engine, kind, out, written, error)) {
    std::fprintf(stderr, "velmc: sheets: %s\n", error.c_str());
    return kExitFileError;
  }
  for (const auto& path : written) std::printf("%s\n", path.c_str());
  std::fprintf(stderr, "velmc: %zu sheets written\n", written.size());
  return kExitOk;
}

int run(int argc, char** argv) {
  // No command: help goes to stderr with status 2.
  if (argc < 2) {
    usage(stderr);
    return kExitFileError;
  }
  std::string cmd = argv[1];
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    usage(stdout);
    return kExitOk;
  }
  // The arguments after the command word.
  std::vector<std::string> rest(argv + 2, argv + argc);
  // Every argument names a folder, a file or a choice: an empty one names
  // nothing and is refused before anything is read or written.
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // This runs before any command, dump and sheets included. The message names the argument
    // before the empty one. Example: compile --config "" prints "velmc: compile --config: ...".
    // The status is 2, the same as kExitFileError.
    if (!rest[i].empty()) continue;
    std::fprintf(stderr, "velmc: %s%s%s: an empty argument names no file or folder\n", cmd.c_str(),
                 i > 0 ? " " : "", i > 0 ? rest[i - 1].c_str() : "");
    return 2;
  }
  // --help or -h anywhere after the command shows help with status 0, unless an empty argument was
  // refused first.
  for (const std::string& a : rest) {
    if (a == "--help" || a == "-h") {
      usage(stdout);
      return kExitOk;
    }
  }
  // dump and sheets read their own arguments and never go through parseArgs.
  if (cmd == "dump") return runDump(rest);
  // reference with extra arguments falls through to parseArgs and ends as an unknown command or an
  // option error.
  if (cmd == "reference" && rest.empty()) {
    std::fputs(commandReferenceMarkdown().c_str(), stdout);
    return kExitOk;
  }
  if (cmd == "sheets") return runSheets(rest);
  CompileArgs args;
  std::string error;
  if (!parseArgs(rest, args, error)) {
    std::fprintf(stderr, "velmc: %s (see velmc --help)\n", error.c_str());
    return kExitFileError;
  }
  if (cmd == "check") return runCheck(args);
  if (cmd == "compile") {
    if (args.positional.size() != 1) {
      std::fprintf(stderr, "velmc: compile needs one folder (see velmc --help)\n");
      return kExitFileError;
    }
    // No refused pointer is passed, so an error only sets the status.
    return runCompile(args.positional[0], args);
  }
  if (cmd == "pack" || cmd == "build") {
    if (args.positional.size() != 2) {
      std::fprintf(stderr, "velmc: %s needs a folder and an archive path (see velmc --help)\n",
                   cmd.c_str());
      return kExitFileError;
    }
    // Status 2 from compiling returns at once. A refusal ends with status 1 and nothing packed,
    // which leaves an existing archive untouched. Otherwise the archive is packed from the same
    // folder.
    if (cmd == "build") {
      bool refused = false;
      int status = runCompile(args.positional[0], args, &refused);
      if (status == kExitFileError) return status;
      if (refused) {
        std::fprintf(stderr, "velmc: not packed: fix the errors above\n");
        return status == kExitOk ? kExitDiagnostics : status;
      }
      int packed = runPack(args.positional[0], args.positional[1]);
      // A packing failure's status wins; otherwise the compile status is returned.
      return packed != kExitOk ? packed : status;
    }
    // Any compile option makes pack refuse to run. --game is not among these tests.
    if (args.all || args.strict || args.report_format || !args.config.empty() ||
        args.allow_unknown || args.allow_errors || args.encoding != SourceEncoding::kAuto) {
      std::fprintf(stderr, "velmc: pack takes no options\n");
      return kExitFileError;
    }
    return runPack(args.positional[0], args.positional[1]);
  }
  std::fprintf(stderr, "velmc: unknown command '%s' (see velmc --help)\n", cmd.c_str());
  return kExitFileError;
}

}  // namespace
}  // namespace velm

// Nothing thrown below reaches the C++ runtime's abort.
int main(int argc, char** argv) {
  // Any exception escaping run ends with status 1 and a message on stderr.
  try {
    return velm::run(argc, argv);
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "velmc: stopped by an internal error: %s\n", ex.what());
  } catch (...) {
    std::fprintf(stderr, "velmc: stopped by an internal error\n");
  }
  return 1;
}
