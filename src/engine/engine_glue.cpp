// Small operations that join the engine's modules: access to the variable
// banks by the engine's own code, and the script lookup.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>

#include "archive/catalogue.h"
#include "archive/script_archive.h"
#include "engine/damage_report.h"
#include "engine/engine.h"
#include "engine/entry_points.h"
#include "platform/cp932.h"
#include "platform/files.h"

extern char** environ;

namespace velm {

int systemVariable(Engine& e, int index) {
  if (index < 0 || index >= kSCount) return 0;
  return e.vars.s[static_cast<std::size_t>(index)];
}

void setSystemVariable(Engine& e, int index, int value) {
  if (index < 0 || index >= kSCount) return;
  e.vars.s[static_cast<std::size_t>(index)] = value;
}

int settingValue(Engine& e, int index) {
  if (index < 0 || index >= kGCount) return 0;
  return e.vars.g[static_cast<std::size_t>(index)];
}

bool currentLineRead(Engine& e) { return e.interp.line_already_read != 0; }
int typingState(Engine& e) { return e.interp.typing_state; }
void setTypingState(Engine& e, int value) { e.interp.typing_state = value; }

bool openArchives(Engine& e) {
  e.archives.game_dir = e.game_dir;
  e.archives.alternative_dir = e.alt_data_dir;
  std::vector<std::string> reports;
  bool failed = openArchives(e.archives, reports);
  reportDamage(e, reports);
  return failed;
}

bool fetchCompiledScript(Engine& e, const std::string& name, int slot, CompiledScript& out,
                         std::int32_t& read_base) {
  std::vector<std::string> reports;
  auto loaded = loadCompiledScript(e.archives, name, slot, reports);
  for (auto& r : reports) {
    // A script that is not there is the caller's to report (optional
    // scripts are often absent); anything else is damage.
    if (r.ends_with(" not found")) {
      if (e.options.debug) std::fprintf(stderr, "velm: %s\n", cp932ToUtf8Lossy(r).c_str());
      e.reports.push_back(std::move(r));
    } else {
      reportDamage(e, r);
    }
  }
  if (!loaded) return true;
  out = std::move(loaded->script);
  if (loaded->read_base) read_base = static_cast<std::int32_t>(*loaded->read_base);
  return false;
}

void openWebAddress(Engine& e, const std::string& address) {
  // The address goes to the desktop's opener as one argument: never through
  // a shell, so nothing in it can run as a command.
  if (e.options.headless) return;
  std::string utf8 = cp932ToUtf8Lossy(address);
  const char* argv[] = {"xdg-open", utf8.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) ==
      0) {
    // Reaped later by nobody would leave a zombie; xdg-open returns at once.
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
}

}  // namespace velm
