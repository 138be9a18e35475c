// Input routing: once a frame, before anything else, input goes to whatever
// is on top (a confirmation, a service screen, a story screen) and only then
// to the message window and the script.
#pragma once

#include "screens/screen_ops.h"

namespace velm {

struct Engine;

// True when the frame's input was used up (the frame step then only composes).
bool frameInput(Engine& engine);
void pointerMoved(Engine& engine);
bool mouseDown(Engine& engine, int pressed);
bool mouseUp(Engine& engine, int released);
bool wheelAction(Engine& engine);
// The wheel over the story, a choice or a click map: down ends a click wait
// or finishes the typing, up opens the backlog. Refused with the pointer
// right of or below the picture.
Routed storyWheel(Engine& engine);
bool keyDown(Engine& engine, int code);
bool keyUp(Engine& engine, int code);

// DirectInput scan codes the engine reacts to.
inline constexpr int kKeyEscape = 1;
inline constexpr int kKeyBack = 14;
inline constexpr int kKeyW = 17;
inline constexpr int kKeyR = 19;
inline constexpr int kKeyTab = 15;
inline constexpr int kKeyReturn = 28;
inline constexpr int kKeyLControl = 29;
inline constexpr int kKeyA = 30;
inline constexpr int kKeyS = 31;
inline constexpr int kKeyL = 38;
inline constexpr int kKeyLShift = 42;
inline constexpr int kKeyRShift = 54;
inline constexpr int kKeySpace = 57;
inline constexpr int kKeyPadEnter = 156;
inline constexpr int kKeyRControl = 157;
inline constexpr int kKeyUp = 200;
inline constexpr int kKeyDown = 208;

}  // namespace velm
