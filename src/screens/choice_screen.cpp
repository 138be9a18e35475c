// The choice view (scene_state 2) and the click-map view (scene_state 3) as
// rows of the screen table: what a click, a right click, the wheel and the
// pointer do while the story waits for the player's pick. A right click
// during a choice goes to the popup first (input routing), then to the
// window's quick buttons; a left click picks the plate under the pointer.
#include "screens/choice_screen.h"

#include "engine/compose_frame.h"
#include "engine/engine.h"
#include "screens/screen_ops.h"
#include "screens/story_screen.h"
#include "text/choices.h"
#include "text/message_window.h"

namespace velm {

namespace {

void choiceTrack(Engine& e) {
  windowButtonsRefresh(e);
  // The popup follows the pointer again before the plates light up.
  if (const auto track = popupScreen(e).track) track(e);
  choiceHover(e);
}

Routed choiceClick(Engine& e, int&) {
  if (!clickButton(e)) choicePick(e);
  return Routed::kTaken;
}

Routed clickMapClick(Engine& e, int&) {
  choicePick(e);
  return Routed::kTaken;
}

void drawClickMapView(Engine& e, PixelView target) {
  drawClickMapBase(e, target);
  drawObjects(e, 1);
  drawClickMapAreas(e, target);
  drawObjects(e, 2);
}

// The map keeps its own pictures over a display change.
void rebuildClickMap(Engine&) {}

}  // namespace

// The plates are drawn by the scene stack, after the story's layers.
const ScreenOps kChoiceScreen{
    .name = "choice",
    .track = choiceTrack,
    .click = choiceClick,
    .wheel = storyWheel,
    .close = closeChoices,
};

const ScreenOps kClickMapScreen{
    .name = "click map",
    .track = choiceHover,
    .click = clickMapClick,
    .wheel = storyWheel,
    .draw = drawClickMapView,
    .rebuild = rebuildClickMap,
    .close = closeClickMap,
};

}  // namespace velm
