/*
 * Empty bodies for the game-module entry points: the two click handlers return the flags they were
 * given, so nothing is consumed, and every other hook does nothing.
 */
#include "graphics/game_hooks.h"

#include "engine/engine.h"
#include "engine/entry_points.h"
#include "graphics/graphics.h"
#include "platform/cp932.h"

namespace velm {

int titleClick(Engine&, int buttons) { return buttons; }
void titleTrack(Engine&) {}
void titleLeave(Engine&) {}
void titleRebuild(Engine&) {}
void titleDraw(Engine&) {}
int overlay6Click(Engine&, int buttons) { return buttons; }
void overlay6Leave(Engine&) {}
void overlay6Rebuild(Engine&) {}
void overlay6Draw(Engine&) {}
void titleMapHook(Engine&) {}
void sceneHook(Engine&) {}
void captureHook(Engine&) {}
void actionHook(Engine&) {}

// Kinds 2 and 3 also get a leading '#' unless the name is empty or already has one, so "ab"
// becomes "#AB".
std::string normalisePictureName(int kind, std::string_view name) {
  std::string upper = upperAscii(name);
  if ((kind == 2 || kind == 3) && !upper.empty() && upper.front() != '#') upper.insert(0, "#");
  return upper;
}

}  // namespace velm
