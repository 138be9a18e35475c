// The per-frame composition of the whole picture in its fixed order, the
// objects, the rebuild of the drawables and the scene snapshot for save
// previews.
//
// Composition order: the view the story shows (the scene stack, or the
// screen table's scene row), the open service screen, the confirmation
// panel, the popup, the running transition, the debug overlay. The
// emergency picture replaces all of it; the in-window backlog ends the frame
// after the scene stack.
#pragma once

#include "graphics/image.h"

namespace velm {

struct Engine;

void composeFrame(Engine& e);
// Remakes the drawables: at start-up (not full) and after a display change
// (full: the open screen and the scene's layers too).
void restoreGraphics(Engine& e, bool full);

// Objects of plane 1 or 2 onto the back buffer by the object mode S199.
void drawObjects(Engine& e, int plane);
// The scene as a new in-memory image of the screen's size (for save
// previews); the caller releases it. -1 when it cannot be made.
int snapshotScene(Engine& e);

}  // namespace velm
