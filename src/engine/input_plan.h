// Input scripts that follow the game: besides events at fixed frames, a
// script may wait for a state of the engine ("wait scene_state=2
// script=STORY1") and place its next events relative to the frame that state
// was first seen ("+5 click left 320 95"), and may repeat an event while it
// waits ("every 10 click left 600 420"). A playthrough written this way does
// not break when a page gets longer or a transition slower.
//
//   FRAME EVENT ARGS     an event at an absolute frame (the plain form)
//   wait COND [COND …]   the following lines belong to a stage that starts
//                        on the first frame on which every condition holds
//   +N EVENT ARGS        N frames after the start of the current stage
//   every N EVENT ARGS   the event at the start of the stage and every N
//                        frames after, until the next stage starts
//
// A condition is FIELD OP VALUE with OP one of = != < <= > >=. Fields:
// scene_state, overlay_mode, dialog_open, wait_kind, effect_wait, wait_ms,
// skip_mode, auto_mode, typing_state, script (the running script's name,
// letter case ignored, = and != only), and the variables V, S, G, B, D, R, L
// and F (a flag: 0 or 1) with their number, as in V20>=4.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace velm {

struct Engine;

struct InputCondition {
  enum class Op { kEq, kNe, kLt, kLe, kGt, kGe } op = Op::kEq;
  std::string field;  // lower-case name, or the variable bank letter
  int index = 0;      // variable number
  long long value = 0;
  std::string text;  // the script name for "script"
};

struct InputStage {
  int line = 0;  // the line of its "wait", for reports
  std::vector<InputCondition> when;
  std::vector<InputEvent> events;  // frames relative to the stage's start
  int every = 0;                   // the repeat period; 0 = no repeat
  std::vector<InputEvent> repeat;  // frames relative to each repetition
};

struct InputPlan {
  std::vector<InputEvent> timed;  // absolute frames
  // Stage 0 holds what comes before the first "wait" and starts at frame 0;
  // every later stage starts when its conditions first hold after the one
  // before it has started.
  std::vector<InputStage> stages;
};

// Parses an input script in the full form above. On a malformed line returns
// nullopt and sets `error` to a message naming the line.
std::optional<InputPlan> parseInputPlan(const std::string& text, std::string& error);

// True when every condition holds for the engine's state now.
bool conditionsHold(const Engine& e, const std::vector<InputCondition>& when);

// Feeds a plan's staged events to the headless platform as the run goes.
class InputPlanRunner {
 public:
  explicit InputPlanRunner(InputPlan plan);
  // The fixed-frame events and those of stage 0, for the platform before the
  // run starts.
  std::vector<InputEvent> takeStartEvents();
  // Called after each frame: starts the next stage when its conditions hold
  // and schedules due repetitions, from the platform's next frame on.
  void afterFrame(const Engine& e, HeadlessPlatform& platform);
  // The line of the stage still waiting at the end of a run, or 0.
  int waitingLine() const;

 private:
  InputPlan plan_;
  std::size_t next_stage_ = 1;
  std::size_t active_ = 0;  // index of the running stage
  int anchor_ = 0;          // the frame the running stage started
};

}  // namespace velm
