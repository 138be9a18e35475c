// The rows of the screen table for the choice view and the click-map view.
#pragma once

#include "screens/screen_ops.h"

namespace velm {

extern const ScreenOps kChoiceScreen;
extern const ScreenOps kClickMapScreen;

}  // namespace velm
