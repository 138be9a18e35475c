#include <cstdio>

#include "commands.h"

namespace velm {

int musicCommand(const Args&) {
  std::fputs("velm-pack music: not available in this build yet\n", stderr);
  return 1;
}

}  // namespace velm
