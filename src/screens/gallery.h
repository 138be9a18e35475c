// The gallery viewer (scene_state 5), the music room and the recollection of
// scenes, with the pictures and scenes the player has unlocked.
//
// Operations: initGallery, markPictureSeen, openView, closeView,
// endRecollection; the row kGalleryScreen of the screen table.
#pragma once

#include <string>

#include "screens/screen_ops.h"

namespace velm {

struct Engine;

// Reads the gallery definitions at start-up.
void initGallery(Engine& e);
// A background name as the script gave it, upper-cased: marked seen when it
// is one of the gallery's pictures.
void markPictureSeen(Engine& e, const std::string& name);
void openView(Engine& e, int number);
void closeView(Engine& e);
// Leaves a recollection and goes back to the gallery that started it.
void endRecollection(Engine& e);

extern const ScreenOps kGalleryScreen;

}  // namespace velm
