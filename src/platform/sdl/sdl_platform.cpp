#include "platform/sdl/sdl_platform.h"

namespace velm {

std::unique_ptr<Platform> createSdlPlatform(std::string& error) {
  error = "the window backend is not built yet";
  return nullptr;
}

}  // namespace velm
