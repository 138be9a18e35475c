// The rows of the screen table for the story view, the hidden window and
// the emergency picture.
#pragma once

#include "screens/screen_ops.h"

namespace velm {

struct Engine;

// The wheel over the story, a choice or a click map: down ends a click wait
// or finishes the typing, up opens the backlog. Refused with the pointer
// right of or below the picture.
Routed storyWheel(Engine& e);

extern const ScreenOps kStoryScreen;
extern const ScreenOps kHiddenWindowScreen;
extern const ScreenOps kEmergencyScreen;

}  // namespace velm
