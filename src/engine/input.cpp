#include "engine/input.h"

#include <string>

#include "engine/engine.h"
#include "engine/entry_points.h"
#include "engine/frame_loop.h"
#include "engine/system_texts.h"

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

// Quick actions by number (see the message window).
constexpr int kActionHideWindow = 2;
constexpr int kActionBacklog = 3;
constexpr int kActionAuto = 4;
constexpr int kActionQuickSave = 5;
constexpr int kActionQuickLoad = 6;
constexpr int kActionReplayVoice = 10;

bool menuChosen(Engine& e, const char* label) { return e.platform.menuItemChosen(label); }

// Ends a page-end wait (with its page break) or another click wait, as the
// player's click or a wheel turn down does; false when the story was not
// waiting for a click.
bool endClickWait(Engine& e) {
  EngineState& s = e.state;
  if (s.wait_kind == 0) return false;
  if (s.wait_kind == 1) pageBreak(e);
  s.wait_kind = 0;
  return true;
}

}  // namespace

void pointerMoved(Engine& e) {
  EngineState& s = e.state;
  if (s.dialog_open != 0) {
    trackPanel(e);
    return;
  }
  switch (s.overlay_mode) {
    case 2:
      backlogListTrack(e);
      return;
    case 4:
      configTrack(e);
      return;
    case 5:
      saveScreenHover(e);
      return;
    default:
      break;
  }
  switch (s.scene_state) {
    case 1:
      trackPopup(e);
      windowButtonsRefresh(e);
      break;
    case 2:
      trackPopup(e);
      windowButtonsRefresh(e);
      trackPopup(e);
      choiceHover(e);
      break;
    case 3:
      trackPopup(e);
      choiceHover(e);
      break;
    case 4:
      trackPopup(e);
      titleTrack(e);
      break;
    case 5:
      trackPopup(e);
      viewTrack(e);
      break;
    default:
      break;
  }
}

bool mouseDown(Engine& e, int pressed) {
  EngineState& s = e.state;
  if (s.scene_state >= 1 && s.scene_state <= 5 && popupClick(e, pressed)) return true;
  if (s.mouse_y < 0) return false;
  if (s.dialog_open != 0) {
    panelClick(e);
    return true;
  }
  if (s.effect_wait == 1) return false;
  if (s.effect_wait == 2) {
    endTransitionByClick(e);
    return true;
  }
  s.wait_ms = 0;
  if (settingValue(e, 63) == 0) stopVoice(e);
  switch (s.overlay_mode) {
    case 1:
      if (windowCloseRequestPending(e)) return false;
      requestWindowOpen(e);
      s.overlay_mode = 0;
      return true;
    case 2:
      backlogListClick(e);
      return true;
    case 3:
      backlogReplayClick(e);
      return true;
    case 4:
      configClick(e);
      return true;
    case 5:
      saveScreenClick(e);
      return true;
    case 6:
      // What the game's module leaves unconsumed goes on to the story.
      pressed = overlay6Click(e, pressed);
      if (pressed == 0) return true;
      break;
    case 7:
      s.overlay_mode = 0;
      applyVolumes(e);
      releaseEmergencyPicture(e);
      return true;
    default:
      break;
  }
  switch (s.scene_state) {
    case 1:
      if (s.mouse_x >= s.screen_width || s.mouse_y >= s.screen_height) return false;
      if (s.skip_mode != 0) {
        s.skip_mode = 0;
        s.skip_requested = 0;
        windowButtonsRefresh(e);
        return true;
      }
      if (s.auto_mode != 0) {
        s.auto_mode = 0;
        windowButtonsRefresh(e);
        return true;
      }
      if (clickButton(e)) return true;
      break;
    case 2:
      if (!clickButton(e)) choicePick(e);
      return true;
    case 3:
      choicePick(e);
      return true;
    case 4:
      pressed = titleClick(e, pressed);
      if (pressed == 0) return true;
      break;
    case 5:
      viewClick(e);
      return true;
    default:
      break;
  }
  // The story's own click.
  if ((pressed & kButtonLeft) == 0) return false;
  if (!endClickWait(e)) finishTyping(e);
  return true;
}

bool mouseUp(Engine& e, int) {
  EngineState& s = e.state;
  if (s.overlay_mode == 2) {
    backlogListRelease(e);
    return true;
  }
  if (s.scene_state == 1) windowButtonRelease(e);
  return false;
}

bool wheelAction(Engine& e) {
  EngineState& s = e.state;
  if (s.dialog_open != 0) return true;
  if (systemVariable(e, 1) == 0) return false;
  switch (s.overlay_mode) {
    case 1:
    case 4:
    case 5:
      return false;
    case 2:
      backlogListWheel(e);
      return true;
    case 3:
      backlogReplayWheel(e);
      return true;
    default:
      break;
  }
  if (s.scene_state >= 1 && s.scene_state <= 3 && s.mouse_x < s.screen_width &&
      s.mouse_y < s.screen_height) {
    if (s.wheel_delta < 0) {
      if (settingValue(e, 63) == 0) stopVoice(e);
      if (!endClickWait(e) && typingState(e) == 1) setTypingState(e, 2);
      return true;
    }
    if (s.wheel_delta > 0 && typingState(e) == 0) {
      if (settingValue(e, 56) != 0) {
        openBacklogList(e);
      } else {
        openBacklogReplay(e);
      }
      return true;
    }
    // A wheel turn up while text still types is taken and does nothing.
    return true;
  }
  if (s.scene_state == 5) viewWheel(e);
  return false;
}

bool keyDown(Engine& e, int code) {
  EngineState& s = e.state;
  if (s.dialog_open == 1) return true;  // the name entry takes every key
  const int play_mode = systemVariable(e, 1);
  switch (code) {
    case kKeyEscape:
      mouseDown(e, kButtonRight);
      return true;
    case kKeyReturn:
      mouseDown(e, kButtonLeft);
      return true;
    case kKeyBack:
      if (play_mode == 0) return false;
      quickAction(e, kActionBacklog);
      return true;
    case kKeyW:
      setScreenMode(e, settingValue(e, 60) == 3 ? 0 : 3);
      return true;
    case kKeyR:
      if (play_mode == 0) return false;
      quickAction(e, kActionReplayVoice);
      return true;
    case kKeyA:
      if (play_mode == 0) return false;
      quickAction(e, kActionAuto);
      return true;
    case kKeyS:
      if (play_mode != 1) return false;
      quickAction(e, kActionQuickSave);
      return true;
    case kKeyL:
      quickAction(e, kActionQuickLoad);
      return true;
    case kKeyLControl:
    case kKeyRControl:
      if (currentLineRead(e) || settingValue(e, 65) == 2) s.skip_mode = 1;
      return true;
    case kKeySpace:
      if (play_mode == 0) return false;
      if (s.overlay_mode != 1) {
        if (systemVariable(e, 14) != 0) quickAction(e, kActionHideWindow);
        return true;
      }
      if (!windowCloseRequestPending(e)) {
        requestWindowOpen(e);
        s.overlay_mode = 0;
        return true;
      }
      return false;
    case kKeyUp:
    case kKeyDown:
      if (play_mode == 0) return false;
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
    s.scene_state = 1;
    e.interp.block_depth = 0;
    e.interp.call_depth = 0;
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
    showPanel(e, kAskEndRecollection, 8);
    return true;
  }
  if (menuChosen(e, kMenuToTitle)) {
    showPanel(e, kAskToTitle, 3);
    return true;
  }
  if (menuChosen(e, kMenuEndGame)) {
    showPanel(e, kAskEndGame, 2);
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
    if (scale != 1.0 && !s.standard_size_item_shown) {
      p.addMenuItem("", kMenuStandardSize);
      s.standard_size_item_shown = true;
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
  setSystemVariable(e, 5, s.mouse_buttons);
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
