// The entry points kept for a game's own module: a title or map screen of
// its own (scene_state 4 and overlay_mode 6 are reserved for it, as the rows
// kTitleScreen and kGameOverlayScreen of the screen table), hooks in the
// composition, the save preview and the quick actions. In this engine every
// entry point is empty, and the two click entry points hand the click back
// unconsumed, so the story's click handling sees it. The places that call
// them are fixed, so a game's module replaces these bodies without touching
// the rest of the engine.
//
// Operations: sceneHook, captureHook, actionHook, titleMapHook.
#pragma once

#include "screens/screen_ops.h"

namespace velm {

struct Engine;

// After a rebuild, after the story layers of each frame, after a game is
// loaded.
void sceneHook(Engine& e);
// Before the scene snapshot of a save preview in the title state.
void captureHook(Engine& e);
// Quick action 11.
void actionHook(Engine& e);
// The MAP command.
void titleMapHook(Engine& e);

// scene_state 4: titleTrack, titleClick, titleDraw, titleRebuild, titleLeave.
extern const ScreenOps kTitleScreen;
// overlay_mode 6: overlay6Click, overlay6Draw, overlay6Rebuild, overlay6Leave.
extern const ScreenOps kGameOverlayScreen;

}  // namespace velm
