#include <cstdio>

#include "commands.h"

namespace velm {

bool isArchiveCommand(const std::string&) { return false; }

int archiveCommand(const std::string&, const Args&) {
  std::fputs("velm-pack: archive commands are not available in this build yet\n", stderr);
  return 1;
}

}  // namespace velm
