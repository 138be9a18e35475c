// The SDL2 platform: a real window, input, and the menu strip drawn above the
// picture in windowed mode.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace velm {

// Initialises SDL's video; nullptr (with `error` set) when no display can be
// opened.
std::unique_ptr<Platform> createSdlPlatform(std::string& error);

}  // namespace velm
