// The choice plates (scene_state 2) and the click maps (scene_state 3).
//
// Operations: showChoices, closeChoices, showClickMap, closeClickMap,
// choiceHover, choicePick, the drawing of both views, and the rows
// kChoiceScreen and kClickMapScreen of the screen table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "graphics/image.h"
#include "platform/platform.h"
#include "screens/screen_ops.h"

namespace velm {

struct Engine;

void showChoices(Engine& e);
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

extern const ScreenOps kChoiceScreen;
extern const ScreenOps kClickMapScreen;

}  // namespace velm
