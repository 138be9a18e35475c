// Translation of SDL's keyboard scancodes into the DirectInput scan codes by
// which the engine indexes its 256 key states.
#pragma once

#include <SDL.h>

#include <span>

namespace velm {

struct ScancodeMapping {
  SDL_Scancode sdl;
  int direct_input;
};

// Every SDL scancode that has a DirectInput code, with that code. Several SDL
// scancodes may share one code (both Alt Gr forms, both Japanese kana keys).
std::span<const ScancodeMapping> scancodeMappings();

// The DirectInput code of an SDL scancode, or -1 when the key has none.
int directInputCode(SDL_Scancode scancode);

}  // namespace velm
