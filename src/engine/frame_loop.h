// Program flow: the frame loop with its frame-skip measure, the frame step
// that decides each frame which subsystem runs, and the return to the story.
#pragma once

#include <cstdint>

namespace velm {

struct Engine;

// Whole 16-ms periods a frame of `elapsed_ms` took: 0 below 16 ms, and 0 again
// from 144 ms on (a long stall is not made up for).
int skipFramesFor(std::int64_t elapsed_ms);

// Display scale that fits a picture of `screen_height` plus the 64 pixels of
// frame and menu into a work area: 1.0 when it fits.
double windowScaleFor(int work_area_height, int screen_height);

// One pass of the loop. Returns false when the loop must end (quit requested
// or window closed); a closed window ends before the flip.
bool framePass(Engine& engine);
// Runs framePass until it returns false.
void runFrameLoop(Engine& engine);
// The per-frame dispatcher.
void frameStep(Engine& engine);
// Closes whatever service or story screen is open and returns to plain script
// running.
void returnToStory(Engine& engine);

}  // namespace velm
