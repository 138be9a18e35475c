// Handing a web address to the desktop's opener.
#include "engine/engine_glue.h"

#include <spawn.h>
#include <sys/wait.h>

#include "engine/engine.h"
#include "platform/cp932.h"

extern char** environ;

namespace velm {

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
