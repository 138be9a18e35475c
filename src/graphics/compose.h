// The per-frame composition of the whole picture in its fixed order, the
// transitions and masks drawn over it, the shake, the objects, the rebuild
// of the drawables and the scene snapshot for save previews.
//
// Composition order: the view the story shows (the scene stack, or the
// screen table's scene row), the open service screen, the confirmation
// panel, the popup, the running transition. The emergency picture replaces
// all of it; the in-window backlog ends the frame after the scene stack.
//
// Operations: composeFrame, restoreGraphics, snapshotScene, drawObjects,
// pictureArea, startTransition, drawTransition, endTransition, endTransitionByClick,
// shakeOffsets, setMaskPicture, makeMask.
#pragma once

#include <string>

#include "graphics/effects.h"
#include "graphics/image.h"

namespace velm {

struct Engine;

void composeFrame(Engine& e);
// The picture area of the back buffer: screen_width x screen_height from
// (view_offset_x, view_offset_y), cut to the buffer. Every position of the
// composition is relative to its top-left corner.
PixelView pictureArea(Engine& e);
// Remakes the drawables: at start-up (not full) and after a display change
// (full: the open screen and the scene's layers too).
void restoreGraphics(Engine& e, bool full);

// Starts a transition of kind t (the transition byte of the picture
// commands): captures the picture on the screen unless one is held.
void startTransition(Engine& e, int t);
// Draws the running transition over the composed scene and advances it.
void drawTransition(Engine& e);
// Ends the transition: kind 0, no capture, effect_wait 0, S11 0.
void endTransition(Engine& e);
// This frame's shake offset; advances the shake.
ShakeOffset shakeOffsets(Engine& e);

// Objects of plane 1 or 2 onto the back buffer by the object mode S199.
void drawObjects(Engine& e, int plane);
// The scene as a new in-memory image of the screen's size (for save
// previews); the caller releases it. -1 when it cannot be made.
int snapshotScene(Engine& e);

// A click ends the running transition at once.
void endTransitionByClick(Engine& e);
// The mask picture of the transitions through a rule: "" releases it.
void setMaskPicture(Engine& e, const std::string& name);
void makeMask(Engine& e, int value);

}  // namespace velm
