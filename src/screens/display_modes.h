// Display modes: windowed (0), full screen at the picture size (1) or at a
// larger mode (2), and the picture stretched over the desktop (3).
//
// Operations: setScreenMode.
#pragma once

namespace velm {

struct Engine;

// Switches to mode 0..3; G60 holds the mode in force.
void setScreenMode(Engine& e, int mode);

}  // namespace velm
