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

constexpr int kExitOk = 0;
constexpr int kExitDiagnostics = 1;
constexpr int kExitFileError = 2;

// Byte of the engine configuration file that turns off the automatic wait
// after text lines.
constexpr std::size_t kNoPageWaitByte = 524;

void usage(std::FILE* out) {
  std::fputs(
      "usage: velmc COMMAND [OPTIONS] ARGS...\n"
      "\n"
      "Commands:\n"
      "  check [--game DIR] [--encoding utf-8] [SRC_DIR]\n"
      "      Check every script source of SRC_DIR (default: the game folder)\n"
      "      without writing anything: unknown commands, missing scripts and\n"
      "      labels, undefined #names, malformed expressions, _DEF lines without a\n"
      "      tab, bytes that are not code page 932. With --game, also the\n"
      "      pictures, sprite and background groups, voices, effects and music\n"
      "      the scripts name (against the game's archives), pages of text that\n"
      "      do not fit the message window, and the system pictures the\n"
      "      configuration needs with their sizes. Prints FILE:LINE: level:\n"
      "      message and a summary.\n"
      "  compile [--all] [--strict] [--report-format] [--config FILE] DIR\n"
      "      Compile every changed script source NAME.S in DIR (all of them with\n"
      "      --all) into NAME.CMP next to the source.\n"
      "  pack DIR OUT.vlm\n"
      "      Pack the compiled scripts of DIR, sorted by name, into a script archive.\n"
      "  build [--all] [--strict] [--report-format] [--config FILE] DIR OUT.vlm\n"
      "      Compile the changed scripts, then pack.\n"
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
      "Options:\n"
      "  --all            compile every script, not only the changed ones\n"
      "  --strict         exit with status 1 when any diagnostic was reported\n"
      "  --report-format  print diagnostics as NAME(LINE):(COMPILE) TEXT with\n"
      "                   0-based line numbers instead of FILE:LINE: TEXT\n"
      "  --encoding utf-8 read every source as UTF-8 (a source starting with a\n"
      "                   UTF-8 byte-order mark is always read as UTF-8)\n"
      "  --allow-unknown  compile unknown commands as no-operation records instead\n"
      "                   of failing\n"
      "  --config FILE    engine configuration file whose byte 524 turns off the\n"
      "                   wait after text lines (default: DIR/_CONFIG.VLM if present)\n"
      "\n"
      "Exit status: 0 success; 1 diagnostics under --strict, an unknown command,\n"
      "a character that code page 932 cannot hold, or an error found by check;\n"
      "2 a file could not be read or written, or bad usage.\n",
      out);
}

struct CompileArgs {
  bool all = false;
  bool strict = false;
  bool report_format = false;
  bool allow_unknown = false;
  SourceEncoding encoding = SourceEncoding::kCp932;
  std::string game;
  std::string config;
  std::vector<std::string> positional;
};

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
    } else if (a == "--encoding") {
      if (i + 1 >= args.size() ||
          (args[i + 1] != "utf-8" && args[i + 1] != "UTF-8" && args[i + 1] != "cp932")) {
        error = "--encoding takes utf-8 or cp932";
        return false;
      }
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
  std::string path = args.config;
  if (path.empty()) {
    path = resolvePathIgnoringCase(joinPath(dir, "_CONFIG.VLM"));
    if (!fileExists(path)) return false;
  }
  std::optional<Bytes> bytes = readFile(path, 1 << 20);
  if (!bytes) {
    std::fprintf(stderr, "velmc: cannot read %s\n", path.c_str());
    return true;
  }
  no_page_wait = bytes->size() > kNoPageWaitByte && (*bytes)[kNoPageWaitByte] != 0;
  return false;
}

// Compiles the scripts of DIR; returns the exit status.
// `refused` is set when the scripts must not be packed: an unknown command
// without --allow-unknown, or a character lost in conversion.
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

  ScriptReports reports;
  reports.enabled = true;  // the tool always prints its diagnostics
  bool any_diagnostic = false;
  bool must_fail = false;  // unknown commands, characters lost in conversion
  bool file_error = false;
  int compiled = 0;
  int rejected = 0;
  // Scripts compile independently: two threads, the diagnostics printed
  // afterwards in list order.
  std::vector<FileCompilation> results = compileAllToFiles(session, args.all ? 2 : 1, 2);
  for (std::size_t i = 0; i < session.list.names.size(); ++i) {
    const std::string& name = session.list.names[i];
    FileCompilation& fc = results[i];
    for (const SourceIssue& issue : fc.source_issues) {
      must_fail = true;
      std::printf("%s:%d: error: %s\n", session.list.paths[i].c_str(), issue.line + 1,
                  issue.message.c_str());
    }
    for (const CompileDiagnostic& d : fc.diagnostics) {
      any_diagnostic = true;
      std::string text;
      const bool unknown = d.text.rfind("Syntax: ", 0) == 0;
      if (unknown && !args.allow_unknown) must_fail = true;
      if (unknown && !args.report_format) {
        text = session.list.paths[i] + ":" + std::to_string(d.line + 1) + ": " +
               (args.allow_unknown ? "warning: " : "error: ") +
               unknownCommandMessage(d.text.substr(8));
      } else if (args.report_format) {
        reportScript(reports, 2, name, d.line, d.text);
        text = cp932ToUtf8Lossy(reports.lines.back().text);
      } else {
        text = session.list.paths[i] + ":" + std::to_string(d.line + 1) + ": " +
               cp932ToUtf8Lossy(d.text);
      }
      std::printf("%s\n", text.c_str());
    }
    switch (fc.status) {
      case CompileStatus::kWritten:
        ++compiled;
        break;
      case CompileStatus::kUpToDate:
        break;
      case CompileStatus::kRejected:
        ++rejected;
        any_diagnostic = true;
        std::printf("%s: not written: the script cannot be loaded as compiled\n",
                    session.list.paths[i].c_str());
        break;
      case CompileStatus::kFailed:
        file_error = true;
        std::fprintf(stderr, "velmc: %s\n", fc.error.c_str());
        break;
    }
  }
  if (session.definitions_missing) {
    std::fprintf(stderr, "velmc: note: no _DEF.S in %s, so no global definitions\n", dir.c_str());
  }
  std::fprintf(stderr, "velmc: %zu scripts, %d compiled, %d rejected\n", session.list.names.size(),
               compiled, rejected);
  if (file_error) return kExitFileError;
  if (rejected > 0) return kExitFileError;
  if (refused) *refused = must_fail;
  if (must_fail) return kExitDiagnostics;
  if (args.strict && any_diagnostic) return kExitDiagnostics;
  return kExitOk;
}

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
  const bool is_archive = archiveMagicMatches(ArchiveKind::kScript, *file);
  if (args.size() == 1 && !is_archive) return printListing(*file, args[0]);
  std::vector<std::string> reports;
  ArchiveDirectory dir = readScriptArchive(*file, reports);
  for (const std::string& r : reports) std::fprintf(stderr, "velmc: %s\n", r.c_str());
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
  CheckReport report = checkScripts(*list, args.encoding, args.game);
  for (const CheckFinding& f : report.findings) std::printf("%s\n", formatFinding(f).c_str());
  std::fprintf(stderr, "velmc: checked %d scripts: %d errors, %d warnings\n", report.scripts,
               report.errors, report.warnings);
  return report.errors > 0 ? kExitDiagnostics : kExitOk;
}

// velmc sheets --game DIR [--sprites|--backgrounds] OUT_DIR: starts the game
// headless (archives, rule lists, picture store) and writes one BMP file per
// rule group, so an author can check the composite tables by eye.
int runSheets(const std::vector<std::string>& args) {
  std::string game;
  std::string out;
  SheetKind kind = SheetKind::kBackgrounds;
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
  std::filesystem::create_directories(out, ec);
  out = std::filesystem::absolute(out, ec).string();
  HeadlessPlatform platform;
  auto engine = std::make_unique<Engine>(platform);
  engine->options.game_dir = game;
  engine->options.headless = true;
  if (readEngineConfig(*engine) || configurePlatform(*engine)) return kExitFileError;
  initialiseEngine(*engine);
  if (engine->startup_failed) return kExitFileError;
  std::vector<std::string> written;
  std::string error;
  if (writePictureSheets(*engine, kind, out, written, error)) {
    std::fprintf(stderr, "velmc: sheets: %s\n", error.c_str());
    return kExitFileError;
  }
  for (const auto& path : written) std::printf("%s\n", path.c_str());
  std::fprintf(stderr, "velmc: %zu sheets written\n", written.size());
  return kExitOk;
}

int run(int argc, char** argv) {
  if (argc < 2) {
    usage(stderr);
    return kExitFileError;
  }
  std::string cmd = argv[1];
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    usage(stdout);
    return kExitOk;
  }
  std::vector<std::string> rest(argv + 2, argv + argc);
  // Every argument names a folder, a file or a choice: an empty one names
  // nothing and is refused before anything is read or written.
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (!rest[i].empty()) continue;
    std::fprintf(stderr, "velmc: %s%s%s: an empty argument names no file or folder\n", cmd.c_str(),
                 i > 0 ? " " : "", i > 0 ? rest[i - 1].c_str() : "");
    return 2;
  }
  for (const std::string& a : rest) {
    if (a == "--help" || a == "-h") {
      usage(stdout);
      return kExitOk;
    }
  }
  if (cmd == "dump") return runDump(rest);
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
    return runCompile(args.positional[0], args);
  }
  if (cmd == "pack" || cmd == "build") {
    if (args.positional.size() != 2) {
      std::fprintf(stderr, "velmc: %s needs a folder and an archive path (see velmc --help)\n",
                   cmd.c_str());
      return kExitFileError;
    }
    if (cmd == "build") {
      bool refused = false;
      int status = runCompile(args.positional[0], args, &refused);
      if (status == kExitFileError) return status;
      if (refused) {
        std::fprintf(stderr, "velmc: not packed: fix the errors above\n");
        return status;
      }
      int packed = runPack(args.positional[0], args.positional[1]);
      return packed != kExitOk ? packed : status;
    }
    if (args.all || args.strict || args.report_format || !args.config.empty() ||
        args.allow_unknown || args.encoding != SourceEncoding::kCp932) {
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
  try {
    return velm::run(argc, argv);
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "velmc: stopped by an internal error: %s\n", ex.what());
  } catch (...) {
    std::fprintf(stderr, "velmc: stopped by an internal error\n");
  }
  return 1;
}
