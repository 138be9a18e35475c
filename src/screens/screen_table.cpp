/*
 * Fills the screen table with the engine's own rows and picks the active rows from the engine
 * state: the service screen by overlay_mode, the scene view by scene_state, the confirmation panel
 * while dialog_open is not 0, and the popup row always.
 */
#include "engine/engine.h"
#include "screens/backlog.h"
#include "screens/choice_screen.h"
#include "screens/config_screen.h"
#include "screens/gallery.h"
#include "screens/game_hooks.h"
#include "screens/save_screen.h"
#include "screens/screen_ops.h"
#include "screens/story_screen.h"
#include "screens/system_panel.h"
#include "text/choices.h"
#include "text/message_window.h"

namespace velm {

ScreenTable defaultScreenTable() {
  ScreenTable t;
  t.panel = &kPanelScreen;
  t.popup = &kPopupScreen;
  t.overlays[kOverlayWindowHidden] = &kHiddenWindowScreen;
  t.overlays[kOverlayBacklogList] = &kBacklogListScreen;
  t.overlays[kOverlayBacklogReplay] = &kBacklogReplayScreen;
  t.overlays[kOverlayConfig] = &kConfigScreen;
  t.overlays[kOverlaySaveLoad] = &kSaveLoadScreen;
  t.overlays[kOverlayGameScreen] = &kGameOverlayScreen;
  t.overlays[kOverlayEmergency] = &kEmergencyScreen;
  t.scenes[kSceneStory] = &kStoryScreen;
  t.scenes[kSceneChoice] = &kChoiceScreen;
  t.scenes[kSceneClickMap] = &kClickMapScreen;
  t.scenes[kSceneTitle] = &kTitleScreen;
  t.scenes[kSceneGallery] = &kGalleryScreen;
  return t;
}

const ScreenOps* overlayScreen(const Engine& e) {
  const int m = e.state.overlay_mode;
  // Zero and any value outside the table give null, so the caller routes as if no service screen
  // were open; a mode whose slot was never filled in defaultScreenTable also yields null.
  if (m <= 0 || m >= kOverlayModeCount) return nullptr;
  return e.screens.overlays[static_cast<std::size_t>(m)];
}

const ScreenOps* sceneScreen(const Engine& e) {
  const int s = e.state.scene_state;
  if (s <= 0 || s >= kSceneStateCount) return nullptr;
  return e.screens.scenes[static_cast<std::size_t>(s)];
}

const ScreenOps* panelScreen(const Engine& e) {
  return e.state.dialog_open != 0 ? e.screens.panel : nullptr;
}

const ScreenOps& popupScreen(const Engine& e) {
  // With no popup row set, an empty row is returned: its null operations hand every event on, so
  // callers need no null check.
  static constexpr ScreenOps kNone{};
  return e.screens.popup != nullptr ? *e.screens.popup : kNone;
}

}  // namespace velm
