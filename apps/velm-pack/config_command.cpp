#include <cstdio>

#include "commands.h"

namespace velm {

int configCommand(const Args&) {
  std::fputs("velm-pack config: not available in this build yet\n", stderr);
  return 1;
}

}  // namespace velm
