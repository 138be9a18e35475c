// The choice plates (scene_state 2) and the click maps (scene_state 3).
//
// Operations: showChoices, closeChoices, showClickMap, closeClickMap,
// choiceHover, choicePick, choiceAreas, and the drawing of both views.
// Their rows of the screen table are in screens/choice_screen.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "graphics/image.h"
#include "platform/platform.h"

namespace velm {

struct Engine;

// Shows the plates of the menu the interpreter set: prepareChoices takes
// the options (and clears a hidden speaker's name), presentChoices captures
// the screen and fades the plates in; showChoices does both. The engine
// saves the automatic save between the two.
void showChoices(Engine& e);
void prepareChoices(Engine& e);
void presentChoices(Engine& e);
void closeChoices(Engine& e);
void showClickMap(Engine& e, const std::string& map_name);
void closeClickMap(Engine& e);
// The option or area under the pointer lights up.
void choiceHover(Engine& e);
void choicePick(Engine& e);
// The plates or map areas shown now, in option order, as picture rectangles.
std::vector<PictureRect> choiceAreas(const Engine& e);

// The plates of the choice view, drawn last in the scene stack.
void drawChoices(Engine& e, PixelView target);
// The click-map view: its base picture, and (after the objects of plane 1)
// the lit areas and fading highlights, which advance once a frame.
void drawClickMapBase(Engine& e, PixelView target);
void drawClickMapAreas(Engine& e, PixelView target);
// The views as a save preview shows them: every plate unlit with its text,
// and the map's base picture, composited with their alpha.
void snapshotChoices(Engine& e, PixelView dst);
void snapshotClickMapBase(Engine& e, PixelView dst);
// The map picture a closed click map left as the background, once.
std::optional<Image> takeClickMapBackground(Engine& e);

}  // namespace velm
