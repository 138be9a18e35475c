// Input routing: once a frame, before anything else, input goes to whatever
// is on top (a confirmation, a service screen, a story screen) and only then
// to the message window and the script.
#pragma once

#include "core/key_codes.h"
#include "screens/screen_ops.h"

namespace velm {

struct Engine;

// True when the frame's input was used up (the frame step then only composes).
bool frameInput(Engine& engine);
void pointerMoved(Engine& engine);
bool mouseDown(Engine& engine, int pressed);
bool mouseUp(Engine& engine, int released);
bool wheelAction(Engine& engine);
bool keyDown(Engine& engine, int code);
bool keyUp(Engine& engine, int code);

}  // namespace velm
