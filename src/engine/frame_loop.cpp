#include "engine/frame_loop.h"

#include "core/system_variables.h"
#include "engine/compose_frame.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "screens/backlog.h"
#include "screens/config_screen.h"
#include "screens/gallery.h"
#include "screens/movies.h"
#include "screens/save_data.h"
#include "screens/save_screen.h"
#include "screens/system_panel.h"
#include "script/interpreter/interpreter.h"
#include "sound/engine_sound.h"
#include "text/choices.h"
#include "text/message_window.h"

namespace velm {

int skipFramesFor(std::int64_t elapsed_ms) {
  if (elapsed_ms < 16) return 0;
  std::int64_t n = elapsed_ms / 16;
  return n > 8 ? 0 : static_cast<int>(n);
}

double windowScaleFor(int work_area_height, int screen_height) {
  if (work_area_height < screen_height + 64) {
    return static_cast<double>(work_area_height) / static_cast<double>(screen_height + 64);
  }
  return 1.0;
}

namespace {

std::int64_t nowMs(Engine& e) { return e.platform.milliseconds() & 0x7FFFFFFF; }

// Runs the script in slices until it yields, an effect starts, or 10 ms of the
// frame have passed.
void runScriptSlices(Engine& e) {
  EngineState& s = e.state;
  for (;;) {
    int r = scriptStep(e);
    while (s.script_rerun != 0) {
      s.script_rerun = 0;
      scriptStep(e);
    }
    if (s.effect_wait != 0 || r == 1) break;
    if (nowMs(e) > s.frame_start_ms + 10) break;
  }
}

// The last step of every frame: the notice's fade, then the picture.
void finishFrame(Engine& e) {
  noticeFrame(e);
  composeFrame(e);
}

}  // namespace

void frameStep(Engine& e) {
  EngineState& s = e.state;
  // A playing movie holds the whole engine as the blocking player of old
  // did: no input is read (it cannot be skipped) and no script runs, while
  // the sound goes on and the window is still served by the frame pass.
  if (moviePlaying(e)) {
    soundFrame(e);
    movieFrame(e);
    return;
  }
  if (frameInput(e)) {
    finishFrame(e);
    return;
  }
  soundFrame(e);
  reportFinishedSaves(e);
  if (s.wait_ms != 0) {
    s.wait_ms -= 16 + 16 * s.skip_frames;
    if (s.wait_ms < 0) s.wait_ms = 0;
    finishFrame(e);
    return;
  }
  if (s.effect_wait != 0 || s.dialog_open != 0) {
    const ScreenOps* panel = panelScreen(e);
    if (s.effect_wait == 0 && panel != nullptr && panel->frame != nullptr) panel->frame(e);
    finishFrame(e);
    return;
  }
  if (s.overlay_mode == kOverlayNone && s.prev_overlay_mode != kOverlayNone) {
    windowButtonsRefresh(e);
  }
  s.prev_overlay_mode = s.overlay_mode;
  if (const ScreenOps* screen = overlayScreen(e); screen != nullptr && screen->holds_story) {
    if (screen->frame != nullptr) screen->frame(e);
    finishFrame(e);
    return;
  }
  if (s.scene_state == kSceneStory) {
    if (s.skip_mode != 0) {
      if (s.wait_kind == kWaitPageEnd) {
        pageBreak(e);
        s.wait_kind = kWaitNone;
      } else if (s.wait_kind == kWaitClick) {
        s.wait_kind = kWaitNone;
      }
    }
    if (s.wait_kind == kWaitNone) {
      runScriptSlices(e);
    } else if (s.wait_kind == kWaitPageEnd && s.auto_mode != 0 && s.auto_countdown != 0) {
      --s.auto_countdown;
      if (s.auto_countdown == 0 && voicePlaying(e)) s.auto_countdown = 1;
      if (s.auto_countdown == 0) {
        s.wait_kind = kWaitNone;
        pageBreak(e);
      }
    }
    textFrame(e);
  }
  finishFrame(e);
}

bool framePass(Engine& e) {
  EngineState& s = e.state;
  if (s.quit_requested != 0) return false;
  s.frame_start_ms = nowMs(e);
  frameStep(e);
  audioFrame(e);
  if (e.platform.processMessages() == -1) return false;
  s.skip_frames = skipFramesFor(nowMs(e) - s.frame_start_ms);
  e.platform.presentFrame();
  ++s.frame_count;
  return true;
}

void runFrameLoop(Engine& e) {
  while (framePass(e)) {
  }
}

void returnToStory(Engine& e) {
  EngineState& s = e.state;
  if (const ScreenOps* screen = overlayScreen(e); screen != nullptr && screen->close != nullptr) {
    screen->close(e);
  }
  setSystemVariable(e.vars, kTintColour, 0);
  if (systemVariable(e.vars, kPlayMode) == kPlayRecollection) {
    closeView(e);
    setSystemVariable(e.vars, kPlayMode, kPlayNone);
  }
  // A choice, click map, title or gallery view gives way to the plain story.
  if (const ScreenOps* scene = sceneScreen(e); scene != nullptr && scene->close != nullptr) {
    scene->close(e);
    s.scene_state = kSceneStory;
  }
  s.wait_kind = kWaitNone;
  pageBreak(e);
}

}  // namespace velm
