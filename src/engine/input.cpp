/*
 * Each frame, frameInput reads the platform's dropped files, menu choices, window scale, pointer,
 * buttons, wheel and keys in that order, and hands each change to the routing functions below. The
 * first handler that reports the input as used ends the frame's input, so later kinds are not read
 * that frame. Presses go first to a panel, then to the open service screen (the overlay), then to
 * the story's view, and only what none of them takes reaches the message window. EngineState
 * carries what must survive between frames: pointer position, button mask and a two-slot key-state
 * buffer.
 */
#include "engine/input.h"

#include <string>
#include <vector>

#include "core/keymap.h"
#include "core/system_texts.h"
#include "core/system_variables.h"
#include "debug/debug_window.h"
#include "engine/actions.h"
#include "engine/engine.h"
#include "engine/frame_loop.h"
#include "graphics/transitions.h"
#include "screens/backlog.h"
#include "screens/config_screen.h"
#include "screens/display_modes.h"
#include "screens/save_screen.h"
#include "screens/screen_ops.h"
#include "screens/system_panel.h"
#include "script/interpreter/interpreter.h"
#include "sound/engine_sound.h"
#include "text/choices.h"
#include "text/message_window.h"

namespace velm {

namespace {

// The script name of a dropped file: its name without folder and extension.
std::string scriptNameOfPath(const std::string& path) {
  // Both separators are searched, so "C:\game/STORY1.TXT" gives "STORY1.TXT" and then "STORY1".
  std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  // A dot at position 0 is not cut, so ".hidden" stays whole instead of becoming empty.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// True while a story view (story, choice, click map, title, gallery) is
// shown: the popups follow the pointer then.
bool storyShown(const EngineState& s) {
  // Every scene state from kSceneStory up to, but not including, kSceneStateCount counts as a
  // story view.
  return s.scene_state >= kSceneStory && s.scene_state < kSceneStateCount;
}

}  // namespace

void pointerMoved(Engine& e) {
  // An open panel takes every move, even when it has no track handler.
  if (const ScreenOps* panel = panelScreen(e)) {
    if (panel->track != nullptr) panel->track(e);
    return;
  }
  const ScreenOps* screen = overlayScreen(e);
  if (screen != nullptr && screen->track != nullptr) {
    screen->track(e);
    return;
  }
  // Both the popups and the scene view get the move; neither stops the other.
  if (!storyShown(e.state)) return;
  if (const auto track = popupScreen(e).track) track(e);
  const ScreenOps* scene = sceneScreen(e);
  if (scene != nullptr && scene->track != nullptr) scene->track(e);
}

bool mouseDown(Engine& e, int pressed) {
  EngineState& s = e.state;
  if (storyShown(s)) {
    // The popups see a press before the position check below, so they get it even above the
    // picture.
    if (const auto click = popupScreen(e).click) {
      int buttons = pressed;
      const Routed r = click(e, buttons);
      // Any action the handler requested runs before routing goes on, whatever the handler
      // answered.
      runRequestedAction(e);
      if (r == Routed::kTaken) return true;
    }
  }
  // mouse_y is the cursor minus the view offset, so a negative value means the press is above the
  // picture.
  if (s.mouse_y < 0) return false;
  if (const ScreenOps* panel = panelScreen(e)) {
    if (panel->click != nullptr) panel->click(e, pressed);
    runRequestedAction(e);
    // A panel takes every press even without a click handler.
    return true;
  }
  if (s.effect_wait == kEffectUnskippable) return false;
  if (s.effect_wait == kEffectClickEnds) {
    endTransitionByClick(e);
    return true;
  }
  // Every press that reaches this point ends a timed wait and, unless the voices-continue setting
  // is on, stops the voice, even if a screen then refuses it.
  s.wait_ms = 0;
  if (settingValue(e.vars, kSettingVoicesContinue) == 0) stopVoice(e);
  // The open service screen, then the view the story shows; what neither
  // takes is the story's own click.
  for (const ScreenOps* screen : {overlayScreen(e), sceneScreen(e)}) {
    if (screen == nullptr || screen->click == nullptr) continue;
    const Routed r = screen->click(e, pressed);
    runRequestedAction(e);
    if (r == Routed::kTaken) return true;
    // kRefused drops the press without the story's own click; kPassed moves on to the next screen.
    if (r == Routed::kRefused) return false;
  }
  if ((pressed & kButtonLeft) == 0) return false;
  // A left press first tries to end a click wait; only if there is none does it finish the text
  // still being typed.
  if (!endClickWait(e)) finishTyping(e);
  return true;
}

bool mouseUp(Engine& e, int released) {
  const ScreenOps* screen = overlayScreen(e);
  // The overlay's release handler wins; the scene's is used when there is no overlay or it has no
  // release handler.
  if (screen == nullptr || screen->release == nullptr) screen = sceneScreen(e);
  if (screen == nullptr || screen->release == nullptr) return false;
  return screen->release(e, released) == Routed::kTaken;
}

bool wheelAction(Engine& e) {
  // An open panel swallows the wheel.
  if (panelScreen(e) != nullptr) return true;
  if (systemVariable(e.vars, kPlayMode) == 0) return false;
  for (const ScreenOps* screen : {overlayScreen(e), sceneScreen(e)}) {
    if (screen == nullptr || screen->wheel == nullptr) continue;
    const Routed r = screen->wheel(e);
    // The first screen whose answer is not kPassed decides whether the wheel was used.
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
  const int play_mode = systemVariable(e.vars, kPlayMode);
  // Only the first binding for the key is considered: if its play-mode need is not met, the key is
  // refused without looking at later bindings.
  for (const KeyBinding& k : kKeyBindings) {
    if (k.key != code) continue;
    if (k.need == PlayNeed::kStory && play_mode == kPlayNone) return false;
    if (k.need == PlayNeed::kSave && play_mode != kPlayStory) return false;
    return runAction(e, k.action);
  }
  return false;
}

bool keyUp(Engine& e, int code) {
  // Releasing either Control key ends skip mode.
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
    // Only the last dropped file is used; the story restarts from the top of that script.
    std::string name = scriptNameOfPath(dropped.back());
    returnToStory(e);
    s.scene_state = kSceneStory;
    resetScriptNesting(e);
    jumpToScript(e, name, 0);
    p.clearDroppedFiles();
    return true;
  }
  // While the window is inactive, no pointer, button, wheel or key state is read.
  if (!p.windowActive()) return false;

  for (const MenuBinding& m : kMenuBindings) {
    if (p.menuItemChosen(m.label) && runAction(e, m.action)) return true;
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
  // Example: a cursor at x 400 with a view offset of 80 gives mouse_x 320.
  int mx = cx - s.view_offset_x;
  int my = cy - s.view_offset_y;
  if (mx != s.mouse_x || my != s.mouse_y) {
    s.mouse_x = mx;
    s.mouse_y = my;
    pointerMoved(e);
  }

  int before = s.mouse_buttons;
  s.mouse_buttons = p.pointerButtons();
  setSystemVariable(e.vars, kMouseButtons, s.mouse_buttons);
  // Only edges count. Example: before 0b01 and now 0b10 give pressed 0b10 and released 0b01.
  int pressed = s.mouse_buttons & ~before;
  int released = before & ~s.mouse_buttons;
  if (pressed != 0 && mouseDown(e, pressed)) return true;
  if (released != 0 && mouseUp(e, released)) return true;

  s.wheel_delta = p.takeWheel();
  if (s.wheel_delta != 0 && wheelAction(e)) return true;

  // The slots alternate each frame, so the other slot still holds last frame's keys for edge
  // detection.
  s.key_buffer_index = 1 - s.key_buffer_index;
  KeyStates& now = s.key_states[static_cast<std::size_t>(s.key_buffer_index)];
  const KeyStates& prev = s.key_states[static_cast<std::size_t>(1 - s.key_buffer_index)];
  p.readKeys(now);
  for (int code = 0; code < kKeyCount; ++code) {
    bool down = now[static_cast<std::size_t>(code)] != 0;
    bool was = prev[static_cast<std::size_t>(code)] != 0;
    // Once a key's handler takes the input, later key codes are not examined this frame.
    if (down && !was && keyDown(e, code)) return true;
    if (!down && was && keyUp(e, code)) return true;
  }
  return false;
}

}  // namespace velm
