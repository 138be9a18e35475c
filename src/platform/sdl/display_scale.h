// The device pixel ratio of a high-density display: how many physical pixels
// the window gives each pixel of the picture at the engine's window scale
// 1.0. A whole number, so the picture is scaled sharply; separate from the
// engine's window scale, which keeps its own meaning and menu item.
//
// Operations: displayDpi, pixelRatioFor, windowManagerMissing.
#pragma once

namespace velm {

// Dots per inch of display `index`: SDL's figure, else (on X11) the Xft.dpi
// resource, else the X screen's own size in millimetres; 0 when nothing says.
double displayDpi(int index);

// The ratio for `dpi` (whole steps of 96 dpi, a step taken from 3/4 of the
// way, 1 to 4), made smaller until a window of `width` x `height` at ratio 1
// (the picture part scaled, `fixed_height` not) fits the usable area.
int pixelRatioFor(double dpi, int width, int height, int fixed_height, int usable_width,
                  int usable_height);

// True when the video driver is X11 and no window manager has announced
// itself on the root window: full-screen requests then go unanswered.
bool windowManagerMissing();

}  // namespace velm
