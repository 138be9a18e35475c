// The engine's entry points into graphics that have no better home: the
// picture store lookup by name. The layer operations are in layers.cpp, the
// composition, transitions, masks and rebuild in compose.cpp, and the game's
// hooks in game_hooks.cpp.
#include "engine/engine.h"
#include "engine/entry_points.h"
#include "graphics/graphics.h"

namespace velm {

void loadPicture(Engine& e, const std::string& name) {
  Graphics& g = e.graphics;
  loadPicture(g.store, g.canvas, pictureContext(e), name);
}

}  // namespace velm
