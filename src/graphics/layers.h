// The scene layers and what the picture commands do to them: the background
// (a picture, a composite or a solid colour), the five sprites, the overlay,
// the face and the object pictures. `transition` is the transition byte of
// the command (-1: none, as in a rebuild).
//
// Operations: setBackground, setSprites, clearSprites, setOverlay, setFace,
// renderObjectPicture, releaseObjectDrawables, backgroundName, loadPicture.
#pragma once

#include <string>

namespace velm {

struct Engine;

void setBackground(Engine& e, const std::string& name, int transition);
void setSprites(Engine& e, int transition);
void clearSprites(Engine& e, int transition);
void setOverlay(Engine& e, const std::string& name, int transition);
// time: the frames the face change takes.
void setFace(Engine& e, const std::string& name, int time);
// Object picture `number` made from the picture `name`.
void renderObjectPicture(Engine& e, int number, const std::string& name);
void releaseObjectDrawables(Engine& e);
// The background's name as the script last gave it.
const std::string& backgroundName(const Engine& e);
// Loads a picture into the picture store by name (a LOAD command).
void loadPicture(Engine& e, const std::string& name);

}  // namespace velm
