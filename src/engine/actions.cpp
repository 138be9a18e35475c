// The quick actions: skip, hide the window, backlog, auto, quick save and
// load, the save, load and configuration screens, the voice replayed, the
// game hook, quit and the emergency picture. Keys, the window's quick
// buttons, the right-click menu and the right-click setting all run them
// through quickAction (engine/keymap.h says which input runs which).
#include "engine/actions.h"

#include "core/keymap.h"
#include "core/state_names.h"
#include "core/system_texts.h"
#include "core/system_variables.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "screens/backlog.h"
#include "screens/config_screen.h"
#include "screens/display_modes.h"
#include "screens/save_data.h"
#include "screens/save_screen.h"
#include "screens/system_panel.h"
#include "script/interpreter/interpreter.h"
#include "sound/engine_sound.h"
#include "text/choices.h"
#include "text/message_window.h"
#include "text/text_renderer.h"

namespace velm {

namespace {

// The slot the quick load reads.
constexpr int kQuickLoadSlot = 81;

// How a skip press behaves depends on the skip-mode setting. With 0, it toggles skipping only on
// an already-read line and clears it on an unread one. With 1, an unread line only toggles
// skip_requested, which textLine copies into skip_mode when a read line arrives. Any other setting
// toggles skipping without condition.
void skipAction(Engine& e) {
  EngineState& s = e.state;
  const bool read = e.interp.line_already_read != 0;
  switch (settingValue(e.vars, kSettingSkipMode)) {
    case 0:
      s.skip_mode = read ? (s.skip_mode == 0 ? 1 : 0) : 0;
      s.skip_requested = 0;
      break;
    case 1:
      if (read) {
        s.skip_mode = s.skip_mode == 0 ? 1 : 0;
        s.skip_requested = s.skip_mode;
      } else {
        s.skip_requested = s.skip_requested == 0 ? 1 : 0;
        s.skip_mode = 0;
      }
      break;
    default:
      s.skip_mode = s.skip_mode == 0 ? 1 : 0;
      s.skip_requested = 0;
      break;
  }
}

// Pressing auto while it is on turns it off, and a typing_state of 1 is moved to 2. Pressing it
// while off starts auto mode at the factor taken from the speed setting.
void autoAction(Engine& e) {
  EngineState& s = e.state;
  if (s.auto_mode != 0) {
    s.auto_mode = 0;
    s.auto_countdown = 0;
    if (e.interp.typing_state == 1) e.interp.typing_state = 2;
    return;
  }
  const int a = autoFactor(settingValue(e.vars, kSettingAutoSpeed));
  s.auto_mode = a;
  // 10 / 15 is integer division and gives 0, so the countdown is 5 * (a + 1): a factor of 3 gives
  // 20. It is set only when the script is already waiting.
  if (s.wait_kind != kWaitNone) s.auto_countdown = (10 / 15 + 5) * (a + 1);
}

// Tab and Shift+Tab: the pointer goes to the centre of the next (previous)
// choice plate, click-map area or window button, after the one under it, so
// that Return picks it. False when nothing can be focused.
bool moveFocus(Engine& e, bool backwards) {
  EngineState& s = e.state;
  // No focus moves while a dialog or overlay screen is open.
  if (s.dialog_open != 0 || overlayScreen(e) != nullptr) return false;
  std::vector<PictureRect> areas = choiceAreas(e);
  for (const PictureRect& r : windowButtonAreas(e)) areas.push_back(r);
  if (areas.empty()) return false;
  const int n = static_cast<int>(areas.size());
  int current = -1;
  // The first area that contains the pointer, using a half-open rectangle test, counts as the
  // current one.
  for (int k = 0; k < n; ++k) {
    const PictureRect& r = areas[static_cast<std::size_t>(k)];
    if (s.mouse_x >= r.x && s.mouse_x < r.x + r.width && s.mouse_y >= r.y &&
        s.mouse_y < r.y + r.height) {
      current = k;
      break;
    }
  }
  int next = 0;
  if (current < 0) {
    next = backwards ? n - 1 : 0;
  } else {
    // Adding n - 1 modulo n steps back one place: with four areas, going backwards from area 0
    // reaches area 3.
    next = (current + (backwards ? n - 1 : 1)) % n;
  }
  const PictureRect& r = areas[static_cast<std::size_t>(next)];
  // Areas are in picture coordinates; the view offset turns them into window coordinates for the
  // pointer.
  e.platform.warpPointer(r.x + r.width / 2 + s.view_offset_x, r.y + r.height / 2 + s.view_offset_y);
  return true;
}

}  // namespace

void quickAction(Engine& e, int action) {
  EngineState& s = e.state;
  if (s.overlay_mode != kOverlayNone || s.scene_state == kSceneStopped ||
      s.scene_state >= kSceneGallery) {
    return;
  }
  // The save-control value sets how much is allowed: quick save only at 0, loading at 0 or 1,
  // configuration up to 2, and the save screen only at 0.
  const int s0 = systemVariable(e.vars, kSaveControl);
  const int play_mode = systemVariable(e.vars, kPlayMode);
  // The numbers between the quit action and the emergency picture quit too.
  switch (action > kActionQuit && action < kActionEmergency ? kActionQuit : action) {
    case kActionSkip:
      skipAction(e);
      break;
    case kActionHideWindow:
      // hidden_open records that the window was open when it was hidden.
      if (systemVariable(e.vars, kWindowOpen) == 1) {
        e.interp.window_close_request = 1;
        e.text.window.hidden_open = true;
      }
      finishTyping(e);
      e.text.window.window_fade_style = 2;
      s.overlay_mode = kOverlayWindowHidden;
      break;
    case kActionBacklog:
      finishTyping(e);
      openBacklogList(e);
      break;
    case kActionAuto:
      autoAction(e);
      break;
    case kActionQuickSave:
      if (s0 == 0 && play_mode == kPlayStory) {
        finishTyping(e);
        // quickSave returns true on failure, and that result picks which notice the panel shows.
        showPanel(e, quickSave(e) ? kNoticeSaveFailed : kNoticeSaved, kDialogSavedNotice);
      }
      break;
    case kActionQuickLoad:
      if (s0 <= 1) {
        finishTyping(e);
        loadGame(e, kQuickLoadSlot);
      }
      break;
    case kActionSaveScreen:
      if (s0 == 0) openSaveScreen(e, 1);
      break;
    case kActionLoadScreen:
      finishTyping(e);
      if (s0 <= 1) openSaveScreen(e, 0);
      break;
    case kActionConfig:
      if (s0 <= 2) openConfigScreen(e);
      break;
    case kActionReplayVoice:
      if (!e.interp.last_voice.empty()) playVoice(e, e.interp.last_voice);
      break;
    case kActionGameHook:
      finishTyping(e);
      break;
    case kActionQuit:
      if (play_mode == kPlayRecollection) {
        showPanel(e, kAskEndRecollection, kDialogEndRecollection);
      } else {
        showPanel(e, kAskEndGame, kDialogEndGame);
      }
      break;
    case kActionEmergency:
      showEmergencyPicture(e);
      break;
    default:
      break;
  }
  // Every action that gets past the first check refreshes the window buttons and clears the hover,
  // even when its case did nothing.
  windowButtonsRefresh(e);
  e.text.window.hovered_button = 0;
}

bool runAction(Engine& e, Action action) {
  EngineState& s = e.state;
  Platform& p = e.platform;
  const int n = static_cast<int>(action);
  // Action values in the quick-action range share their numbers with quickAction's codes and are
  // passed on unchanged.
  if (n >= kActionSkip && n <= kActionEmergency) {
    quickAction(e, n);
    return true;
  }
  switch (action) {
    case Action::kClickLeft:
      mouseDown(e, kButtonLeft);
      return true;
    case Action::kClickRight:
      mouseDown(e, kButtonRight);
      return true;
    case Action::kFocusNext: {
      // Shift is read from the key buffer currently in use, and its state sets the direction.
      const KeyStates& keys = s.key_states[static_cast<std::size_t>(s.key_buffer_index)];
      const bool shift = keys[kKeyLShift] != 0 || keys[kKeyRShift] != 0;
      return moveFocus(e, shift);
    }
    case Action::kFullScreenToggle:
      // Switches between screen mode 3 and mode 0.
      setScreenMode(e, settingValue(e.vars, kSettingScreenMode) == 3 ? 0 : 3);
      return true;
    case Action::kSkipWhileHeld:
      if (currentLineRead(e) || settingValue(e.vars, kSettingSkipMode) == 2) s.skip_mode = 1;
      return true;
    case Action::kWindowShowHide:
      // The input is not taken only when the window is hidden and a close request is still
      // pending.
      if (s.overlay_mode != kOverlayWindowHidden) {
        if (systemVariable(e.vars, kWindowOpen) != 0) quickAction(e, kActionHideWindow);
        return true;
      }
      if (!windowCloseRequestPending(e)) {
        requestWindowOpen(e);
        s.overlay_mode = kOverlayNone;
        return true;
      }
      return false;
    case Action::kScrollUp:
    case Action::kScrollDown:
      // The wheel step is fixed at plus or minus 2 per action.
      s.wheel_delta = action == Action::kScrollUp ? 2 : -2;
      wheelAction(e);
      return true;
    case Action::kOpenSaveScreen:
      openSaveScreen(e, 1);
      return true;
    case Action::kOpenLoadScreen:
      openSaveScreen(e, 0);
      return true;
    case Action::kOpenConfigScreen:
      openConfigScreen(e);
      return true;
    case Action::kAskEndRecollection:
      showPanel(e, kAskEndRecollection, kDialogEndRecollection);
      return true;
    case Action::kAskToTitle:
      showPanel(e, kAskToTitle, kDialogToTitle);
      return true;
    case Action::kAskEndGame:
      showPanel(e, kAskEndGame, kDialogEndGame);
      return true;
    case Action::kStandardSize:
      // Not taken: the frame's input goes on.
      p.removeMenuItem(kMenuStandardSize);
      s.window_scale = 1.0;
      s.standard_size_item_shown = false;
      p.setWindowScale(1.0);
      return false;
    case Action::kMaximise:
      setScreenMode(e, 3);
      return true;
    case Action::kLoadQuickSlot:
      quickLoad(e);
      return true;
    default:
      return false;
  }
}

// The request is cleared before it runs, so an action that sets a new request keeps it for the
// next call.
void runRequestedAction(Engine& e) {
  const int action = e.state.requested_action;
  if (action == 0) return;
  e.state.requested_action = 0;
  runAction(e, static_cast<Action>(action));
}

}  // namespace velm
