#include "engine/input.h"

#include <string>
#include <vector>

#include "debug/debug_window.h"
#include "engine/engine.h"
#include "engine/frame_loop.h"
#include "engine/system_texts.h"
#include "graphics/compose.h"
#include "screens/backlog.h"
#include "screens/config_screen.h"
#include "screens/display_modes.h"
#include "screens/save_screen.h"
#include "screens/screen_ops.h"
#include "screens/system_panel.h"
#include "script/interpreter/interpreter.h"
#include "script/interpreter/system_variables.h"
#include "sound/engine_sound.h"
#include "text/choices.h"
#include "text/message_window.h"

namespace velm {

namespace {

// The script name of a dropped file: its name without folder and extension.
std::string scriptNameOfPath(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// True while a story view (story, choice, click map, title, gallery) is
// shown: the popups follow the pointer then.
bool storyShown(const EngineState& s) {
  return s.scene_state >= kSceneStory && s.scene_state < kSceneStateCount;
}

bool menuChosen(Engine& e, const char* label) { return e.platform.menuItemChosen(label); }

// Ends a page-end wait (with its page break) or another click wait, as the
// player's click or a wheel turn down does; false when the story was not
// waiting for a click.
bool endClickWait(Engine& e) {
  EngineState& s = e.state;
  if (s.wait_kind == kWaitNone) return false;
  if (s.wait_kind == kWaitPageEnd) pageBreak(e);
  s.wait_kind = kWaitNone;
  return true;
}

// Tab and Shift+Tab: the pointer goes to the centre of the next (previous)
// choice plate, click-map area or window button, after the one under it, so
// that Return picks it. False when nothing can be focused.
bool moveFocus(Engine& e, bool backwards) {
  EngineState& s = e.state;
  if (s.dialog_open != 0 || overlayScreen(e) != nullptr) return false;
  std::vector<PictureRect> areas = choiceAreas(e);
  for (const PictureRect& r : windowButtonAreas(e)) areas.push_back(r);
  if (areas.empty()) return false;
  const int n = static_cast<int>(areas.size());
  int current = -1;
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
    next = (current + (backwards ? n - 1 : 1)) % n;
  }
  const PictureRect& r = areas[static_cast<std::size_t>(next)];
  e.platform.warpPointer(r.x + r.width / 2 + s.view_offset_x, r.y + r.height / 2 + s.view_offset_y);
  return true;
}

}  // namespace

void pointerMoved(Engine& e) {
  if (const ScreenOps* panel = panelScreen(e)) {
    if (panel->track != nullptr) panel->track(e);
    return;
  }
  const ScreenOps* screen = overlayScreen(e);
  if (screen != nullptr && screen->track != nullptr) {
    screen->track(e);
    return;
  }
  if (!storyShown(e.state)) return;
  if (const auto track = popupScreen(e).track) track(e);
  const ScreenOps* scene = sceneScreen(e);
  if (scene != nullptr && scene->track != nullptr) scene->track(e);
}

bool mouseDown(Engine& e, int pressed) {
  EngineState& s = e.state;
  if (storyShown(s)) {
    if (const auto click = popupScreen(e).click) {
      int buttons = pressed;
      if (click(e, buttons) == Routed::kTaken) return true;
    }
  }
  if (s.mouse_y < 0) return false;
  if (const ScreenOps* panel = panelScreen(e)) {
    if (panel->click != nullptr) panel->click(e, pressed);
    return true;
  }
  if (s.effect_wait == kEffectUnskippable) return false;
  if (s.effect_wait == kEffectClickEnds) {
    endTransitionByClick(e);
    return true;
  }
  s.wait_ms = 0;
  if (settingValue(e, kSettingVoicesContinue) == 0) stopVoice(e);
  // The open service screen, then the view the story shows; what neither
  // takes is the story's own click.
  for (const ScreenOps* screen : {overlayScreen(e), sceneScreen(e)}) {
    if (screen == nullptr || screen->click == nullptr) continue;
    const Routed r = screen->click(e, pressed);
    if (r == Routed::kTaken) return true;
    if (r == Routed::kRefused) return false;
  }
  if ((pressed & kButtonLeft) == 0) return false;
  if (!endClickWait(e)) finishTyping(e);
  return true;
}

bool mouseUp(Engine& e, int released) {
  const ScreenOps* screen = overlayScreen(e);
  if (screen == nullptr || screen->release == nullptr) screen = sceneScreen(e);
  if (screen == nullptr || screen->release == nullptr) return false;
  return screen->release(e, released) == Routed::kTaken;
}

Routed storyWheel(Engine& e) {
  EngineState& s = e.state;
  if (s.mouse_x >= s.screen_width || s.mouse_y >= s.screen_height) return Routed::kRefused;
  if (s.wheel_delta < 0) {
    if (settingValue(e, kSettingVoicesContinue) == 0) stopVoice(e);
    if (!endClickWait(e) && typingState(e) == 1) setTypingState(e, 2);
    return Routed::kTaken;
  }
  if (s.wheel_delta > 0 && typingState(e) == 0) {
    if (settingValue(e, kSettingWheelOpensList) != 0) {
      openBacklogList(e);
    } else {
      openBacklogReplay(e);
    }
  }
  // A wheel turn up while text still types is taken and does nothing.
  return Routed::kTaken;
}

bool wheelAction(Engine& e) {
  if (panelScreen(e) != nullptr) return true;
  if (systemVariable(e, kPlayMode) == 0) return false;
  for (const ScreenOps* screen : {overlayScreen(e), sceneScreen(e)}) {
    if (screen == nullptr || screen->wheel == nullptr) continue;
    const Routed r = screen->wheel(e);
    if (r != Routed::kPassed) return r == Routed::kTaken;
  }
  return false;
}

bool keyDown(Engine& e, int code) {
  EngineState& s = e.state;
  if (debugKey(e, code)) return true;
  if (s.dialog_open == kDialogName) {  // the name entry takes every key
    nameEntryKey(e, code);
    return true;
  }
  const int play_mode = systemVariable(e, kPlayMode);
  switch (code) {
    case kKeyEscape:
      mouseDown(e, kButtonRight);
      return true;
    case kKeyReturn:
    case kKeyPadEnter:
      mouseDown(e, kButtonLeft);
      return true;
    case kKeyTab: {
      const KeyStates& keys = s.key_states[static_cast<std::size_t>(s.key_buffer_index)];
      const bool shift = keys[kKeyLShift] != 0 || keys[kKeyRShift] != 0;
      return moveFocus(e, shift);
    }
    case kKeyBack:
      if (play_mode == kPlayNone) return false;
      quickAction(e, kActionBacklog);
      return true;
    case kKeyW:
      setScreenMode(e, settingValue(e, kSettingScreenMode) == 3 ? 0 : 3);
      return true;
    case kKeyR:
      if (play_mode == kPlayNone) return false;
      quickAction(e, kActionReplayVoice);
      return true;
    case kKeyA:
      if (play_mode == kPlayNone) return false;
      quickAction(e, kActionAuto);
      return true;
    case kKeyS:
      if (play_mode != kPlayStory) return false;
      quickAction(e, kActionQuickSave);
      return true;
    case kKeyL:
      quickAction(e, kActionQuickLoad);
      return true;
    case kKeyLControl:
    case kKeyRControl:
      if (currentLineRead(e) || settingValue(e, kSettingSkipMode) == 2) s.skip_mode = 1;
      return true;
    case kKeySpace:
      if (play_mode == kPlayNone) return false;
      if (s.overlay_mode != kOverlayWindowHidden) {
        if (systemVariable(e, kWindowOpen) != 0) quickAction(e, kActionHideWindow);
        return true;
      }
      if (!windowCloseRequestPending(e)) {
        requestWindowOpen(e);
        s.overlay_mode = kOverlayNone;
        return true;
      }
      return false;
    case kKeyUp:
    case kKeyDown:
      if (play_mode == kPlayNone) return false;
      s.wheel_delta = code == kKeyUp ? 2 : -2;
      wheelAction(e);
      return true;
    default:
      return false;
  }
}

bool keyUp(Engine& e, int code) {
  if (code == kKeyLControl || code == kKeyRControl) {
    e.state.skip_mode = 0;
    return true;
  }
  return false;
}

bool frameInput(Engine& e) {
  EngineState& s = e.state;
  Platform& p = e.platform;

  auto dropped = p.droppedFiles();
  if (!dropped.empty()) {
    std::string name = scriptNameOfPath(dropped.back());
    returnToStory(e);
    s.scene_state = kSceneStory;
    resetScriptNesting(e);
    jumpToScript(e, name, 0);
    p.clearDroppedFiles();
    return true;
  }
  if (!p.windowActive()) return false;

  if (menuChosen(e, kMenuSave)) {
    openSaveScreen(e, 1);
    return true;
  }
  if (menuChosen(e, kMenuLoad)) {
    openSaveScreen(e, 0);
    return true;
  }
  if (menuChosen(e, kMenuConfig)) {
    openConfigScreen(e);
    return true;
  }
  if (menuChosen(e, kMenuEndRecollection)) {
    showPanel(e, kAskEndRecollection, kDialogEndRecollection);
    return true;
  }
  if (menuChosen(e, kMenuToTitle)) {
    showPanel(e, kAskToTitle, kDialogToTitle);
    return true;
  }
  if (menuChosen(e, kMenuEndGame)) {
    showPanel(e, kAskEndGame, kDialogEndGame);
    return true;
  }
  if (menuChosen(e, kMenuStandardSize)) {
    p.removeMenuItem(kMenuStandardSize);
    s.window_scale = 1.0;
    s.standard_size_item_shown = false;
    p.setWindowScale(1.0);
  }
  if (menuChosen(e, kMenuMaximise)) {
    setScreenMode(e, 3);
    return true;
  }

  double scale = p.windowScale();
  if (scale != s.window_scale) {
    // The item is offered exactly while the window is scaled: a window the
    // player brings back to the picture size no longer needs it.
    if (scale != 1.0 && !s.standard_size_item_shown) {
      p.addMenuItem("", kMenuStandardSize);
      s.standard_size_item_shown = true;
    } else if (scale == 1.0 && s.standard_size_item_shown) {
      p.removeMenuItem(kMenuStandardSize);
      s.standard_size_item_shown = false;
    }
    s.window_scale = scale;
  }

  int cx = 0;
  int cy = 0;
  p.pointerPosition(cx, cy);
  s.cursor_x = cx;
  s.cursor_y = cy;
  int mx = cx - s.view_offset_x;
  int my = cy - s.view_offset_y;
  if (mx != s.mouse_x || my != s.mouse_y) {
    s.mouse_x = mx;
    s.mouse_y = my;
    pointerMoved(e);
  }

  int before = s.mouse_buttons;
  s.mouse_buttons = p.pointerButtons();
  setSystemVariable(e, kMouseButtons, s.mouse_buttons);
  int pressed = s.mouse_buttons & ~before;
  int released = before & ~s.mouse_buttons;
  if (pressed != 0 && mouseDown(e, pressed)) return true;
  if (released != 0 && mouseUp(e, released)) return true;

  s.wheel_delta = p.takeWheel();
  if (s.wheel_delta != 0 && wheelAction(e)) return true;

  s.key_buffer_index = 1 - s.key_buffer_index;
  KeyStates& now = s.key_states[static_cast<std::size_t>(s.key_buffer_index)];
  const KeyStates& prev = s.key_states[static_cast<std::size_t>(1 - s.key_buffer_index)];
  p.readKeys(now);
  for (int code = 0; code < kKeyCount; ++code) {
    bool down = now[static_cast<std::size_t>(code)] != 0;
    bool was = prev[static_cast<std::size_t>(code)] != 0;
    if (down && !was && keyDown(e, code)) return true;
    if (!down && was && keyUp(e, code)) return true;
  }
  return false;
}

}  // namespace velm
