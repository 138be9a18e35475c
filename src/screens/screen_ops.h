// The screen table: one row of operations per screen that can take over the
// player's input and the picture. Frame input, the frame step and the
// composition each ask for the active rows once and call through them, so a
// new screen is one file with one row, never a new branch in the routing.
//
// Rows come in three groups:
//   - the modal layer above everything: the popups (the right-click menu
//     and the menu bar) and the confirmation panel;
//   - the service screen open over the story, by overlay_mode (hidden
//     window, backlog list, in-window backlog, configuration, save/load,
//     the game module's screen, the emergency picture);
//   - the view the story shows, by scene_state (story, choice, click map,
//     the game module's title, the gallery).
//
// The routing order of input is written once, in core/keymap.h. Drawing
// order: the scene view (or the scene stack), the open service screen, the
// panel, the popup, the running transition.
//
// A null operation means "this row does not handle it": the event goes on
// as if no screen were open. An operation that exists but does nothing
// takes the event.
#pragma once

#include <array>

#include "core/state_names.h"
#include "graphics/image.h"

namespace velm {

struct Engine;

// How a click, a release or a wheel turn fared with a row.
enum class Routed {
  kTaken,    // used up: the frame's input ends here
  kRefused,  // ignored, and nothing below it sees it either
  kPassed,   // handed on to what lies below (with the buttons left)
};

// Where a service screen's picture goes in the frame.
enum class ScreenLayer {
  kOverScene,  // after the view, below the modal layer and the transition
  kInWindow,   // drawn by the message window: the frame ends after the scene
  kAlone,      // replaces the whole picture (nothing else is drawn)
};

struct ScreenOps {
  const char* name = "";
  // While the screen is open the story does not run; `frame` ticks the
  // screen once a frame instead (may be null).
  bool holds_story = false;
  void (*frame)(Engine&) = nullptr;
  // The pointer moved (picture coordinates are in the engine state).
  void (*track)(Engine&) = nullptr;
  // A press: `buttons` holds the pressed bits and, on kPassed, those left.
  Routed (*click)(Engine&, int& buttons) = nullptr;
  Routed (*release)(Engine&, int buttons) = nullptr;
  Routed (*wheel)(Engine&) = nullptr;
  ScreenLayer layer = ScreenLayer::kOverScene;
  // Draws into the picture area. A scene row without `draw` shows the
  // scene stack (background, sprites, window, choices).
  void (*draw)(Engine&, PixelView target) = nullptr;
  // Remakes the screen's pictures after a display change.
  void (*rebuild)(Engine&) = nullptr;
  // Leaves the screen on the way back to the story.
  void (*close)(Engine&) = nullptr;
};

struct ScreenTable {
  const ScreenOps* panel = nullptr;  // the confirmation panel (while dialog_open)
  const ScreenOps* popup = nullptr;  // the right-click menu and the menu bar
  std::array<const ScreenOps*, kOverlayModeCount> overlays{};
  std::array<const ScreenOps*, kSceneStateCount> scenes{};
};

// The engine's own rows.
ScreenTable defaultScreenTable();

// The row of the open service screen, or null with none open.
const ScreenOps* overlayScreen(const Engine& e);
// The row of the view the story shows, or null for the plain story.
const ScreenOps* sceneScreen(const Engine& e);
// The confirmation panel's row while a confirmation is open, else null.
const ScreenOps* panelScreen(const Engine& e);
const ScreenOps& popupScreen(const Engine& e);

}  // namespace velm
