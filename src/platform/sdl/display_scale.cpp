/*
 * Measures how dense the display is and picks a whole pixel ratio from that. displayDpi takes
 * SDL's figure first and falls back to x11Dpi only under the X11 driver. pixelRatioFor turns the
 * dpi into a ratio and lowers it until the window fits. The X11 helpers open their own connection
 * to the server and close it before they return.
 */
#include "platform/sdl/display_scale.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velm {

namespace {

constexpr int kMaximumRatio = 4;

double x11Dpi() {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return 0;
  double dpi = 0;
  // Desktops set Xft.dpi for their scale; it wins over the screen's size.
  if (const char* resources = XResourceManagerString(d)) {
    XrmInitialize();
    if (XrmDatabase db = XrmGetStringDatabase(resources)) {
      char* type = nullptr;
      XrmValue value{};
      if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
        dpi = std::atof(value.addr);
      }
      XrmDestroyDatabase(db);
    }
  }
  // Without Xft.dpi, the screen's physical size decides: 1920 pixels over 508 mm gives 1920 × 25.4
  // / 508 = 96 dpi. A zero millimetre width leaves 0.
  if (!(dpi > 0)) {
    const int screen = DefaultScreen(d);
    const int mm = DisplayWidthMM(d, screen);
    if (mm > 0) dpi = DisplayWidth(d, screen) * 25.4 / mm;
  }
  XCloseDisplay(d);
  return dpi;
}

}  // namespace

double displayDpi(int index) {
  float h = 0;
  // SDL figures outside 24 to 1200 dpi are ignored.
  if (SDL_GetDisplayDPI(index, nullptr, &h, nullptr) == 0 && h >= 24.0f && h <= 1200.0f) return h;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && SDL_strcasecmp(driver, "x11") == 0) {
    const double dpi = x11Dpi();
    if (dpi >= 24.0 && dpi <= 1200.0) return dpi;
  }
  return 0;
}

bool windowManagerMissing() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || SDL_strcasecmp(driver, "x11") != 0) return false;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return false;
  // A window manager following the desktop conventions names its check
  // window in this property of the root window.
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
  // The atom is only looked up, not created. None means no client ever made it, so the window
  // manager counts as missing.
  bool missing = true;
  if (check != None) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type,
                           &format, &items, &after, &data) == Success &&
        type != None && items > 0) {
      missing = false;
    }
    if (data != nullptr) XFree(data);
  }
  XCloseDisplay(d);
  return missing;
}

int pixelRatioFor(double dpi, int width, int height, int fixed_height, int usable_width,
                  int usable_height) {
  // Adding 0.25 before the floor takes a step from three quarters of the way: 168 dpi gives 1.75 +
  // 0.25 = 2, while 160 dpi stays at 1.
  int ratio = dpi > 0 ? static_cast<int>(std::floor(dpi / 96.0 + 0.25)) : 1;
  ratio = std::clamp(ratio, 1, kMaximumRatio);
  // With 640 × 500 and 20 fixed rows, ratio 3 needs 480 × 3 + 20 = 1460 rows, too many for 1040;
  // ratio 2 needs 980, which fits. Ratio 1 is kept even when it does not fit.
  while (ratio > 1 && (width * ratio > usable_width ||
                       (height - fixed_height) * ratio + fixed_height > usable_height)) {
    --ratio;
  }
  return ratio;
}

}  // namespace velm
