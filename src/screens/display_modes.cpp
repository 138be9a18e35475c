#include "screens/display_modes.h"

#include "core/system_variables.h"
#include "engine/compose_frame.h"
#include "engine/engine.h"
#include "engine/frame_loop.h"
#include "engine/startup.h"

namespace velm {

namespace {

constexpr int kLargeWidth = 1280;
constexpr int kLargeHeight = 1024;

// Asks the platform for `kind` with a width x height back buffer at 32 bits
// a pixel, and at 16 when 32 is refused. True = both refused.
bool setGraphicsMode(Engine& e, DisplayKind kind, int width, int height) {
  if (!e.platform.setDisplay(kind, width, height, 32)) {
    e.state.display_depth = 32;
  } else if (!e.platform.setDisplay(kind, width, height, 16)) {
    e.state.display_depth = 16;
  } else {
    return true;
  }
  e.state.display_width = width;
  e.state.display_height = height;
  return false;
}

// The picture centred in the back buffer (never at a negative offset).
void centrePicture(EngineState& s) {
  s.view_offset_x = s.display_width > s.screen_width ? (s.display_width - s.screen_width) / 2 : 0;
  s.view_offset_y =
      s.display_height > s.screen_height ? (s.display_height - s.screen_height) / 2 : 0;
}

// The window at the picture size, at the scale that fits the work area.
void applyWindowScale(Engine& e) {
  EngineState& s = e.state;
  s.window_scale = windowScaleFor(e.platform.workAreaHeight(), s.screen_height);
  e.platform.setWindowScale(s.window_scale);
}

// The display as the platform now has it, when a switch was refused: the
// back buffer's size, the picture centred in it, and the mode that kind of
// display means (a full screen keeps the full-screen mode it was in).
void followPlatform(Engine& e) {
  EngineState& s = e.state;
  const FrameBuffer& back = e.platform.backBuffer();
  s.display_width = back.width;
  s.display_height = back.height;
  centrePicture(s);
  int g60 = settingValue(e.vars, kSettingScreenMode);
  switch (e.platform.displayKind()) {
    case DisplayKind::Windowed:
      g60 = kScreenWindowed;
      break;
    case DisplayKind::Desktop:
      g60 = kScreenDesktopFit;
      break;
    case DisplayKind::FullScreen:
      if (g60 != kScreenFullFit && g60 != kScreenFull1280) g60 = kScreenFullFit;
      break;
  }
  setSettingValue(e.vars, kSettingScreenMode, g60);
}

// Ends in a window at the picture size after a full-screen switch failed.
// When even that is refused the engine follows whatever display the platform
// kept, so the picture is never drawn into a buffer it does not fit.
void fallBackToWindow(Engine& e) {
  EngineState& s = e.state;
  if (!setGraphicsMode(e, DisplayKind::Windowed, s.screen_width, s.screen_height)) {
    s.view_offset_x = 0;
    s.view_offset_y = 0;
    setSettingValue(e.vars, kSettingScreenMode, kScreenWindowed);
    applyWindowScale(e);
  } else {
    followPlatform(e);
  }
  restoreGraphics(e, true);
  buildWindowMenu(e, settingValue(e.vars, kSettingScreenMode) == kScreenWindowed);
}

int toWindow(Engine& e) {
  EngineState& s = e.state;
  if (setGraphicsMode(e, DisplayKind::Windowed, s.screen_width, s.screen_height)) {
    followPlatform(e);
    restoreGraphics(e, true);
    buildWindowMenu(e, settingValue(e.vars, kSettingScreenMode) == kScreenWindowed);
    return 1;
  }
  s.view_offset_x = 0;
  s.view_offset_y = 0;
  // Back from the stretch the window fits the work area again; back from a
  // full screen it keeps the scale it had.
  if (settingValue(e.vars, kSettingScreenMode) == kScreenDesktopFit) applyWindowScale(e);
  buildWindowMenu(e, true);
  setSettingValue(e.vars, kSettingScreenMode, kScreenWindowed);
  restoreGraphics(e, true);
  return 0;
}

int toDesktop(Engine& e) {
  EngineState& s = e.state;
  if (s.desktop_width <= 0 || s.desktop_height <= 0) return 1;  // the platform cannot tell
  const DesktopFit fit =
      desktopFit(s.desktop_width, s.desktop_height, s.screen_width, s.screen_height);
  if (setGraphicsMode(e, DisplayKind::Desktop, fit.display_width, fit.display_height)) return 1;
  s.view_offset_x = fit.offset_x;
  s.view_offset_y = fit.offset_y;
  buildWindowMenu(e, false);
  setSettingValue(e.vars, kSettingScreenMode, kScreenDesktopFit);
  restoreGraphics(e, true);
  s.window_scale = fit.scale;
  e.platform.setWindowScale(fit.scale);
  return 0;
}

int toFullScreen(Engine& e, int mode) {
  EngineState& s = e.state;
  int width = kLargeWidth;
  int height = kLargeHeight;
  if (mode == kScreenFullFit) {
    // The mode is chosen before anything changes: when none fits, the
    // display stays as it is and G60 keeps telling the truth about it.
    const auto chosen =
        chooseFullScreenMode(e.platform.displayModes(), s.screen_width, s.screen_height);
    if (!chosen) return 1;
    width = chosen->width;
    height = chosen->height;
  }
  if (settingValue(e.vars, kSettingScreenMode) == kScreenDesktopFit) {
    // The stretch's scale does not carry over to a window shown later.
    s.window_scale = 1.0;
    e.platform.setWindowScale(1.0);
  }
  if (setGraphicsMode(e, DisplayKind::FullScreen, width, height)) {
    fallBackToWindow(e);
    return 1;
  }
  centrePicture(s);
  buildWindowMenu(e, false);
  setSettingValue(e.vars, kSettingScreenMode, mode);
  restoreGraphics(e, true);
  return 0;
}

}  // namespace

std::optional<DisplayMode> chooseFullScreenMode(const std::vector<DisplayMode>& modes, int width,
                                                int height) {
  constexpr std::size_t kMostModes = 1000;
  const std::size_t n = modes.size() < kMostModes ? modes.size() : kMostModes;
  for (int depth : {32, 16}) {
    for (std::size_t i = 0; i < n; ++i) {
      if (modes[i] == DisplayMode{width, height, depth}) return modes[i];
    }
  }
  // The picture's width with the lowest taller height.
  std::optional<DisplayMode> best;
  int best_height = 2 * width;
  for (std::size_t i = 0; i < n; ++i) {
    const DisplayMode& m = modes[i];
    if (m.depth == 32 && m.width == width && m.height >= height && m.height < best_height) {
      best = m;
      best_height = m.height;
    }
  }
  if (best) return best;
  // Any larger mode, the least extra width and height.
  int best_excess = 2 * height;
  for (std::size_t i = 0; i < n; ++i) {
    const DisplayMode& m = modes[i];
    if (m.depth != 32 || m.width < width || m.height < height) continue;
    const int excess = (m.width - width) + (m.height - height);
    if (excess < best_excess) {
      best = m;
      best_excess = excess;
    }
  }
  return best;
}

DesktopFit desktopFit(int desktop_width, int desktop_height, int width, int height) {
  DesktopFit fit;
  const double d = static_cast<double>(desktop_width) / desktop_height;
  const double p = static_cast<double>(width) / height;
  if (d >= p) {
    fit.display_width = static_cast<int>(width * d / p + 1);
    fit.display_height = height;
    fit.offset_x = (fit.display_width - width) / 2;
    fit.scale = static_cast<double>(desktop_height) / height;
  } else {
    fit.display_width = width;
    fit.display_height = static_cast<int>(height * p / d + 1);
    fit.offset_y = (fit.display_height - height) / 2;
    fit.scale = static_cast<double>(desktop_width) / width;
  }
  return fit;
}

int scaleForDpi(int n, int dots_per_inch) {
  if (dots_per_inch <= 0) dots_per_inch = 96;
  return static_cast<int>(static_cast<long long>(n) * 96 / dots_per_inch);
}

int scaleForDpi(Engine& e, int n) { return scaleForDpi(n, e.platform.dotsPerInchX()); }

int setScreenMode(Engine& e, int mode) {
  if (mode < kScreenWindowed || mode > kScreenDesktopFit) return 1;
  if (mode == settingValue(e.vars, kSettingScreenMode)) return 0;
  EngineState& s = e.state;
  // The desktop may have changed since start-up.
  s.desktop_width = e.platform.desktopWidth();
  s.desktop_height = e.platform.desktopHeight();
  // A desktop of exactly the picture's size has no full-screen mode to gain.
  if ((mode == kScreenFullFit || mode == kScreenFull1280) && s.desktop_width == s.screen_width &&
      s.desktop_height == s.screen_height) {
    mode = kScreenDesktopFit;
    if (mode == settingValue(e.vars, kSettingScreenMode)) return 0;
  }
  switch (mode) {
    case kScreenWindowed:
      return toWindow(e);
    case kScreenDesktopFit:
      return toDesktop(e);
    default:
      return toFullScreen(e, mode);
  }
}

}  // namespace velm
