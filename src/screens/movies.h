// Movies and animations played to their end over the picture.
//
// Operations: playAnimation.
#pragma once

#include <string>

namespace velm {

struct Engine;

void playAnimation(Engine& e, const std::string& name);

}  // namespace velm
