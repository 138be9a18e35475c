#include "engine/frame_loop.h"

#include "engine/engine.h"
#include "engine/entry_points.h"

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
    int r = interpreterStep(e);
    while (s.script_rerun != 0) {
      s.script_rerun = 0;
      interpreterStep(e);
    }
    if (s.effect_wait != 0 || r == 1) break;
    if (nowMs(e) > s.frame_start_ms + 10) break;
  }
}

}  // namespace

void frameStep(Engine& e) {
  EngineState& s = e.state;
  if (frameInput(e)) {
    composeFrame(e);
    return;
  }
  soundFrame(e);
  if (s.wait_ms != 0) {
    s.wait_ms -= 16 + 16 * s.skip_frames;
    if (s.wait_ms < 0) s.wait_ms = 0;
    composeFrame(e);
    return;
  }
  if (s.effect_wait != 0 || s.dialog_open != 0) {
    composeFrame(e);
    return;
  }
  if (s.overlay_mode == 0 && s.prev_overlay_mode != 0) windowButtonsRefresh(e);
  s.prev_overlay_mode = s.overlay_mode;
  switch (s.overlay_mode) {
    case 1:
    case 3:
    case 5:
      composeFrame(e);
      return;
    case 2:
      backlogFrame(e);
      composeFrame(e);
      return;
    case 4:
      configFrame(e);
      composeFrame(e);
      return;
    default:
      break;
  }
  if (s.scene_state == 1) {
    if (s.skip_mode != 0) {
      if (s.wait_kind == 1) {
        pageBreak(e);
        s.wait_kind = 0;
      } else if (s.wait_kind == 2) {
        s.wait_kind = 0;
      }
    }
    if (s.wait_kind == 0) {
      runScriptSlices(e);
    } else if (s.wait_kind == 1 && s.auto_mode != 0 && s.auto_countdown != 0) {
      --s.auto_countdown;
      if (s.auto_countdown == 0 && voicePlaying(e)) s.auto_countdown = 1;
      if (s.auto_countdown == 0) {
        s.wait_kind = 0;
        pageBreak(e);
      }
    }
    textFrame(e);
  }
  composeFrame(e);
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
  switch (s.overlay_mode) {
    case 1:
      s.overlay_mode = 0;
      break;
    case 2:
      closeBacklogList(e);
      break;
    case 3:
      closeBacklogReplay(e);
      break;
    case 4:
      closeConfigScreen(e, 1);
      break;
    case 5:
      closeSaveScreen(e);
      break;
    case 6:
      overlay6Leave(e);
      break;
    default:
      break;
  }
  setSystemVariable(e, 15, 0);
  if (systemVariable(e, 1) == 2) {
    closeView(e);
    setSystemVariable(e, 1, 0);
  }
  bool story_screen = true;
  switch (s.scene_state) {
    case 2:
      closeChoices(e);
      break;
    case 3:
      closeClickMap(e);
      break;
    case 4:
      titleLeave(e);
      break;
    case 5:
      closeView(e);
      break;
    default:
      story_screen = false;
      break;
  }
  if (story_screen) s.scene_state = 1;
  s.wait_kind = 0;
  pageBreak(e);
}

}  // namespace velm
