// The arithmetic of transitions and effects, apart from any drawing: the
// pseudo-random generator, the procedural masks, the shake, the step of each
// transition kind, the iris walk and the sprite drawing order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "graphics/image.h"

namespace velm {

// The linear congruential generator the shake and the masks use:
// state = state × 22695477 + 1, each number bits 16 … 30 (0 … 32767).
struct LcgRandom {
  std::uint32_t state = 1;
};
int nextRandom(LcgRandom& random);

// A grey-level mask of width × height (MAKE_MASK and transitions 14, 15):
//   0  even rows i and their mirrors H − 1 − i set to i × 255 / H
//   1  the same with columns
//   2  a random byte per pixel
//   3  4 × 4 blocks of one random byte (blocks row by row)
//   4  16 × 16 blocks alike
//   5  rows H − 1 − i for even i set to one random byte each
// Any other type gives the all-zero mask. nullopt for a bad size.
std::optional<Image> makeMaskImage(int type, int width, int height, LcgRandom& random);

// The shake counters (SHAKE sets kind, amplitude, timer and period).
struct ShakeCounters {
  int kind = 0;       // 1 horizontal, 2 vertical, 3 both at random, else none
  int amplitude = 0;  // A
  int timer = 0;      // L, steps left
  int period = 0;     // P, total steps
  int subframe = 0;   // 0 … 2
};
struct ShakeOffset {
  int x = 0;
  int y = 0;
};
// The offset of this frame, A × L / P (alternating in sign by L for kinds 1
// and 2, random within ±A for kind 3), then the step: three frames per L.
// `ended` is set in the frame in which L reaches 0 (the kind then becomes 0).
ShakeOffset stepShake(ShakeCounters& shake, LcgRandom& random, bool& ended);

// The transition kinds with a drawing rule; any other kind ends at once.
bool knownTransitionKind(int kind);
// The counter a kind starts from: 255 for the fading kinds, 0 for the
// others.
int transitionStartCounter(int kind);

// One frame's advance of a running transition.
struct TransitionFrame {
  bool done = false;  // ends after this frame's drawing
  bool draw = true;   // false: nothing is drawn this frame
  int s = 0;          // the band or radius size of kinds 11 … 13, 16 … 18
};
// Advances the counter of `kind` by one frame: `variant` is S11 (0 … 4),
// `late_frames` F the whole frames the last frame came late (kind 10 uses
// them up and sets F to 0). W, H the screen size.
TransitionFrame stepTransition(int kind, int& counter, int total, int variant, int& late_frames,
                               int width, int height);

// One row of the iris: the picture row y and the half-width of the circle
// on that row.
struct IrisRow {
  int y = 0;
  int half_width = 0;
};
// The rows of the circle of radius r around the screen centre by the
// midpoint walk (rows may repeat, as the walk visits them).
void irisRows(int width, int height, int radius, std::vector<IrisRow>& rows);

// The sprite drawing order for S50 = order_variable and n sprites; the
// sprite drawn last is in front. For S50 of 5 or more, entry k is the value
// of S55 + k (`explicit_order`). Entries may be any value; drawers skip
// those that are not sprite slots.
std::array<int, 5> spriteOrder(int order_variable, int n, const std::array<int, 5>& explicit_order);

}  // namespace velm
