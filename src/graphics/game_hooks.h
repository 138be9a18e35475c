// The entry points kept for a game's own module: a title or map screen of
// its own (scene_state 4 and overlay_mode 6 are reserved for it), hooks in
// the composition, the save preview and the quick actions. In this engine
// every entry point is empty, and the two click entry points hand the click
// back unconsumed. The places that call them are fixed, so a game's module
// replaces these bodies without touching the rest of the engine.
//
// titleClick and overlay6Click hand the click flags back unconsumed, so the
// story's click handling sees them.
//
// titleClick, titleTrack, titleLeave, overlay6Click, overlay6Leave and
// titleMapHook (the MAP command) are declared with the engine's other entry
// points (engine/entry_points.h).
#pragma once

#include <string>
#include <string_view>

namespace velm {

struct Engine;

// The drawable rebuild after a display change, for the reserved states.
void titleRebuild(Engine& e);
void overlay6Rebuild(Engine& e);
// Drawing in place of the story view (title) and over it (overlay 6).
void titleDraw(Engine& e);
void overlay6Draw(Engine& e);
// After a rebuild, after the story layers of each frame, after a game is
// loaded.
void sceneHook(Engine& e);
// Before the scene snapshot of a save preview in the title state.
void captureHook(Engine& e);
// Quick action 11.
void actionHook(Engine& e);

}  // namespace velm
