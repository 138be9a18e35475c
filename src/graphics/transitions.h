// The transitions and masks drawn over the composed picture, the picture
// area they work in, and the shake.
#pragma once

#include <string>

#include "graphics/effects.h"
#include "graphics/image.h"

namespace velm {

struct Engine;

// The picture area of the back buffer: screen_width x screen_height from
// (view_offset_x, view_offset_y), cut to the buffer. Every position of the
// composition is relative to its top-left corner.
PixelView pictureArea(Engine& e);

// Starts a transition of kind t (the transition byte of the picture
// commands): captures the picture on the screen unless one is held.
void startTransition(Engine& e, int t);
// Draws the running transition over the composed scene and advances it.
void drawTransition(Engine& e);
// Ends the transition: kind 0, no capture, effect_wait 0, S11 0.
void endTransition(Engine& e);
// A click ends the running transition at once.
void endTransitionByClick(Engine& e);
// This frame's shake offset; advances the shake.
ShakeOffset shakeOffsets(Engine& e);

// The mask picture of the transitions through a rule: "" releases it.
void setMaskPicture(Engine& e, const std::string& name);
void makeMask(Engine& e, int value);

}  // namespace velm
