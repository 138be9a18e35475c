// The story view (scene_state 1) and the two screens over it that belong to
// the message window, as rows of the screen table: the hidden window
// (overlay_mode 1) and the emergency picture (overlay_mode 7).
#include "screens/story_screen.h"

#include "core/system_variables.h"
#include "engine/engine.h"
#include "screens/backlog.h"
#include "screens/screen_ops.h"
#include "sound/engine_sound.h"
#include "text/message_window.h"

namespace velm {

Routed storyWheel(Engine& e) {
  EngineState& s = e.state;
  if (s.mouse_x >= s.screen_width || s.mouse_y >= s.screen_height) return Routed::kRefused;
  if (s.wheel_delta < 0) {
    if (settingValue(e.vars, kSettingVoicesContinue) == 0) stopVoice(e);
    if (!endClickWait(e) && typingState(e) == 1) setTypingState(e, 2);
    return Routed::kTaken;
  }
  if (s.wheel_delta > 0 && typingState(e) == 0) {
    if (settingValue(e.vars, kSettingWheelOpensList) != 0) {
      openBacklogList(e);
    } else {
      openBacklogReplay(e);
    }
  }
  // A wheel turn up while text still types is taken and does nothing.
  return Routed::kTaken;
}

namespace {

// A click on the story's picture first ends skip or auto mode, then goes to
// the quick buttons (whose action the engine runs once the click is routed),
// and otherwise on to the story's own click.
Routed storyClick(Engine& e, int&) {
  EngineState& s = e.state;
  if (s.mouse_x >= s.screen_width || s.mouse_y >= s.screen_height) return Routed::kRefused;
  if (s.skip_mode != 0) {
    s.skip_mode = 0;
    s.skip_requested = 0;
    windowButtonsRefresh(e);
    return Routed::kTaken;
  }
  if (s.auto_mode != 0) {
    s.auto_mode = 0;
    windowButtonsRefresh(e);
    return Routed::kTaken;
  }
  if (clickButton(e)) return Routed::kTaken;
  return Routed::kPassed;
}

Routed storyRelease(Engine& e, int) {
  windowButtonRelease(e);
  return Routed::kRefused;
}

// A click opens the window the player hid, unless it is still closing.
Routed hiddenWindowClick(Engine& e, int&) {
  if (windowCloseRequestPending(e)) return Routed::kRefused;
  requestWindowOpen(e);
  e.state.overlay_mode = kOverlayNone;
  return Routed::kTaken;
}

Routed wheelIgnored(Engine&) { return Routed::kRefused; }

void showWindowAgain(Engine& e) { e.state.overlay_mode = kOverlayNone; }

// The first click closes the emergency picture and brings the sound back.
Routed emergencyClick(Engine& e, int&) {
  e.state.overlay_mode = kOverlayNone;
  applyVolumes(e);
  releaseEmergencyPicture(e);
  return Routed::kTaken;
}

}  // namespace

const ScreenOps kStoryScreen{
    .name = "story",
    .track = windowButtonsRefresh,
    .click = storyClick,
    .release = storyRelease,
    .wheel = storyWheel,
};

// The scene is drawn in full under the hidden window; pointer moves go on to
// the story view.
const ScreenOps kHiddenWindowScreen{
    .name = "hidden window",
    .holds_story = true,
    .click = hiddenWindowClick,
    .wheel = wheelIgnored,
    .close = showWindowAgain,
};

// The story runs on under the picture; only the sound is held.
const ScreenOps kEmergencyScreen{
    .name = "emergency picture",
    .click = emergencyClick,
    .layer = ScreenLayer::kAlone,
    .draw = drawPanicPicture,
};

}  // namespace velm
