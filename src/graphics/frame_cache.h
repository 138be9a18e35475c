// What the composer keeps between frames so that a frame costs what changed:
// the story layers (background, its parts, objects of plane 1, sprites and
// overlay) composed once into an image, and the rectangles drawn above them
// in the back buffer last frame. The composer recomposes the layers whenever
// the key of what they show changes, and otherwise restores last frame's
// rectangles from the cached layers and draws the window, the face, plates
// and objects of plane 2 over them. While the layers change from one frame
// to the next (a shake, a moving sprite), they are drawn straight into the
// back buffer: keeping a copy that the next frame throws away would only
// double the work; they are cached again once a frame repeats the last.
// On a story page whose drawing above the layers is keyed the same as last
// frame's, only the rows of the page's text image marked changed since
// (its writers call rowsChanged, as for any FrameBuffer) are restored and
// drawn again, through a clip box, together with the click-wait icon's area
// when only its animation cell changed; the window's pictures are keyed by
// MessageWindow::pictures_version, which whoever replaces them bumps. Only the plain story and
// choice pages are cached; any service screen, the panel, a popup or a running transition draws the
// whole frame from state.
//
// Operations: forgetFrame.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/image.h"

namespace velm {

struct FrameCache {
  // false: every frame is composed in full (the --no-frame-cache switch).
  bool enabled = true;
  Image layers;                   // the story layers at the picture's size
  std::vector<std::int64_t> key;  // what the layers were composed from
  bool layers_valid = false;
  // The back buffer holds the cached layers with `above` drawn over them
  // (in picture coordinates), as the last frame composed it.
  bool frame_valid = false;
  DamageRects above;
  // The last frame's layers differed from the frame's before (or from the
  // cache): `key` then names the last frame's layers, not the cached ones.
  bool changing = false;
  // What was drawn above the layers last frame on a story page (valid):
  // when this frame's is the same, only the rows of text typed since are
  // restored and drawn again.
  std::vector<std::int64_t> above_key;
  int above_cell = 0;  // the click-wait icon's cell drawn with it
  bool above_valid = false;
  std::uint64_t layer_reuses = 0;      // frames that took the layers from the cache
  std::uint64_t text_only_frames = 0;  // frames that drew only the text's changed rows
};

// Forgets everything cached: the next frame is composed in full.
void forgetFrame(FrameCache& cache);

}  // namespace velm
