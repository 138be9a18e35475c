// The transitions drawn over the composed picture, the mask picture they
// blend through, the capture of the screen they start from, and the shake.
#include "graphics/transitions.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/system_variables.h"
#include "engine/engine.h"
#include "graphics/graphics.h"
#include "graphics/pixels.h"

namespace velm {

// Negative view offsets count as 0. Example: an 800 × 600 back buffer with offset (80, 0) and an
// 800 × 600 screen gives an area 720 × 600 starting 80 pixels in. An offset at or past the
// buffer's edge, or a result with no width or height, gives an empty view. The view keeps the
// buffer's stride, so its rows still step by the full buffer width.
PixelView pictureArea(Engine& e) {
  const PixelView full = viewOf(e.platform.backBuffer());
  const EngineState& s = e.state;
  const int x = std::max(s.view_offset_x, 0);
  const int y = std::max(s.view_offset_y, 0);
  if (full.data == nullptr || x >= full.width || y >= full.height) return {};
  PixelView area = full;
  area.data = full.data + y * full.stride + std::ptrdiff_t{x} * 4;
  area.width = std::min(s.screen_width, full.width - x);
  area.height = std::min(s.screen_height, full.height - y);
  if (area.width <= 0 || area.height <= 0) return {};
  return area;
}

namespace {

// Copies the picture area into the capture drawable, which the transitions later draw over the new
// scene. The drawable is made once and kept across captures until endTransition releases it.
void captureScreen(Engine& e) {
  Graphics& g = e.graphics;
  const EngineState& s = e.state;
  TransitionState& tr = g.transition;
  const ConstPixelView screen = pictureArea(e);
  const int x = 0;
  const int y = 0;
  if (tr.capture == -1) tr.capture = makeScreenDrawable(g.canvas, s.screen_width, s.screen_height);
  // When the copy into the held drawable fails, a new screen-sized drawable is made and the copy
  // is tried once more; the second result is not checked.
  if (copyToDrawable(g.canvas, screen, x, y, x + s.screen_width, y + s.screen_height, tr.capture) ==
      -1) {
    tr.capture = makeScreenDrawable(g.canvas, s.screen_width, s.screen_height);
    copyToDrawable(g.canvas, screen, x, y, x + s.screen_width, y + s.screen_height, tr.capture);
  }
}

// The old blend drawable is released before a new one is made from mask_image, so after each call
// the drawable follows the current mask image.
void remakeMaskDrawable(Graphics& g) {
  TransitionState& tr = g.transition;
  if (tr.mask_drawable != -1) releaseDrawable(g.canvas, tr.mask_drawable);
  tr.mask_drawable = makeBlendDrawable(g.canvas, tr.mask_image);
}

}  // namespace

// The old mask image is released first; when makeMaskImage gives nothing, mask_image stays -1.
void makeMask(Engine& e, int type) {
  Graphics& g = e.graphics;
  TransitionState& tr = g.transition;
  if (tr.mask_image != -1) releaseImage(g.canvas.images, tr.mask_image);
  tr.mask_image = -1;
  std::optional<Image> mask =
      makeMaskImage(type, e.state.screen_width, e.state.screen_height, g.random);
  if (mask) tr.mask_image = addImage(g.canvas.images, std::move(*mask));
}

void setMaskPicture(Engine& e, const std::string& name) {
  Graphics& g = e.graphics;
  TransitionState& tr = g.transition;
  if (tr.mask_image != -1) releaseImage(g.canvas.images, tr.mask_image);
  tr.mask_image = -1;
  // An empty name only releases the mask; a name the archives lack leaves mask_image at -1 too.
  if (name.empty()) return;
  // The mask keeps its own copy: the store's picture may be evicted.
  const LoadedPicture picture = loadPicture(g.store, g.canvas, pictureContext(e), name);
  if (const Image* image = findImage(g.canvas.images, picture.image)) {
    tr.mask_image = addImage(g.canvas.images, *image);
  }
}

void startTransition(Engine& e, int t) {
  EngineState& s = e.state;
  Graphics& g = e.graphics;
  TransitionState& tr = g.transition;
  // Kind 4 only clears the rerun flag, so the next transition captures the screen again; nothing
  // is drawn.
  if (t == 4) {
    s.script_rerun = 0;
    return;
  }
  // With S3 = 0 and skipping on, the request is ignored entirely: no capture and no flag changed.
  if (systemVariable(e.vars, kTransitionClickPolicy) == 0 && s.skip_mode != 0) return;
  // Cleared here and set only by endTransitionByClick, so the script can tell afterwards whether a
  // click cut the transition short.
  setSystemVariable(e.vars, kTransitionClicked, 0);
  // A kind-0 request captures the screen and sets script_rerun, so the next request reuses that
  // capture instead of taking the screen as it is then.
  if (s.script_rerun == 0) captureScreen(e);
  if (t == 0) {
    s.script_rerun = 1;
    return;
  }
  s.script_rerun = 0;
  // Kinds 128 and up are timed cross-fades of 100 counter steps for each unit above 127, drawn as
  // kind 127: 130 gives counter and total 300.
  if (t >= 128) {
    tr.kind = 127;
    tr.counter = tr.total = (t - 127) * 100;
  } else {
    tr.kind = t;
    tr.counter = transitionStartCounter(t);
    tr.total = 0;  // a kind of 127 written as itself has no length: it ends
    if (t == 14 || t == 15) {
      makeMask(e, t == 14 ? 1 : 0);
      remakeMaskDrawable(g);
    } else if (t >= 5 && t <= 10 && tr.mask_image != -1) {
      // The mask kinds use the mask the script set last (MASK, MAKE_MASK or
      // a kind-14/15 transition).
      remakeMaskDrawable(g);
    }
  }
  // S3 = 0: a click ends the transition; any other value: it does not.
  s.effect_wait = systemVariable(e.vars, kTransitionClickPolicy) == 0 ? 2 : 1;
}

// Only the capture is released: the mask image and its drawable stay, so a later mask kind can use
// them.
void endTransition(Engine& e) {
  Graphics& g = e.graphics;
  TransitionState& tr = g.transition;
  tr.kind = 0;
  tr.counter = 0;
  if (tr.capture != -1) releaseDrawable(g.canvas, tr.capture);
  tr.capture = -1;
  e.state.effect_wait = 0;
  setSystemVariable(e.vars, kTransitionVariant, 0);
}

void endTransitionByClick(Engine& e) {
  endTransition(e);
  // Set after endTransition, which leaves this flag alone.
  setSystemVariable(e.vars, kTransitionClicked, 1);
}

void drawTransition(Engine& e) {
  Graphics& g = e.graphics;
  EngineState& s = e.state;
  TransitionState& tr = g.transition;
  if (tr.kind == 0) return;
  const int w = s.screen_width;
  const int h = s.screen_height;
  const int x = 0;  // positions are within the picture area
  const int y = 0;
  // From the kind, counter, S11 variant and frames skipped, stepTransition gives whether to draw
  // this frame, whether the transition is done, and the step f.s the wipe kinds below use.
  const TransitionFrame f =
      stepTransition(tr.kind, tr.counter, tr.total, systemVariable(e.vars, kTransitionVariant),
                     s.skip_frames, w, h);
  const PixelView target = pictureArea(e);
  Canvas& c = g.canvas;
  const int k = tr.capture;
  // With no capture drawable nothing is drawn, but the transition still runs to its end.
  if (f.draw && findImage(c.drawables, k) != nullptr) {
    switch (tr.kind) {
      case 1:
      case 2:
      case 3:
        // The cross-fades draw the capture with the counter as opacity.
        setBlendOpacity(c, tr.counter);
        drawImage(c, target, x, y, k, false);
        break;
      case 5:
      case 6:
      case 7:
      case 8:
      case 9:
      case 10:
      case 14:
      case 15: {
        // The capture is drawn through the mask with a threshold of 255 − counter; kinds 8 to 10
        // use a range of 1, the others 64.
        const int range = tr.kind >= 8 && tr.kind <= 10 ? 1 : 64;
        if (drawImageThroughRule(c, target, x, y, k, tr.mask_drawable, 255 - tr.counter, range,
                                 false) == -1) {
          drawImage(c, target, x, y, k, false);  // no mask: the picture unmasked
        }
        break;
      }
      case 11:
      case 13:
        // The capture is kept in strips of min(32, 32 − s + j) pixels for column j, so higher
        // columns shrink later. Example: s = 40 leaves strip 10 two pixels wide and strips 8 and
        // below empty. Kind 11 anchors each strip at the left of its 32-pixel column counted from
        // the left, kind 13 mirrors this from the right edge.
        for (int j = 0; j < w / 32; ++j) {
          const int wj = std::min(32, 32 - f.s + j);
          if (wj <= 0) continue;
          const int sx = tr.kind == 11 ? 32 * j : w - wj - 32 * j;
          drawImagePart(c, target, x + sx, y, k, sx, 0, wj, h, false);
        }
        break;
      case 12:
        // The same with 24-row bands from the top: band r keeps min(24, 24 − s + r) rows of the
        // capture.
        for (int r = 0; r < h / 24; ++r) {
          const int hr = std::min(24, 24 - f.s + r);
          if (hr <= 0) continue;
          drawImagePart(c, target, x, y + 24 * r, k, 0, 24 * r, w, hr, false);
        }
        break;
      case 16:
        // Every second column, counted in from both edges, keeps the capture while j < w − s, so
        // as s grows the kept columns recede toward both edges.
        for (int j = 0; j < w - f.s; j += 2) {
          drawImagePart(c, target, x + j, y, k, j, 0, 1, h, false);
          drawImagePart(c, target, x + w - 1 - j, y, k, w - 1 - j, 0, 1, h, false);
        }
        break;
      case 17:
      case 18: {
        const int hw = w / 2;
        const int hh = h / 2;
        // Kind 17 keeps the capture outside a circle of radius s about the centre, so the new
        // scene shows through a growing circle; kind 18 keeps it only inside a circle of radius
        // 3w/5 − s, which shrinks.
        const int radius = tr.kind == 17 ? f.s : 3 * w / 5 - f.s;
        std::vector<IrisRow> rows;
        irisRows(w, h, radius, rows);
        for (const IrisRow& row : rows) {
          const int m = row.half_width;
          if (tr.kind == 17) {
            const int outside = hw - m;
            if (outside <= 0) continue;
            drawImagePart(c, target, x, y + row.y, k, 0, row.y, outside, 1, false);
            drawImagePart(c, target, x + w - outside, y + row.y, k, w - outside, row.y, outside, 1,
                          false);
          } else if (m > 0) {
            drawImagePart(c, target, x + hw - m, y + row.y, k, hw - m, row.y, 2 * m, 1, false);
          }
        }
        // Kind 17 also keeps the capture in the rows above hh − s and from hh + s + 1 down, which
        // the circle rows do not reach.
        if (tr.kind == 17 && hh > f.s) {
          drawImagePart(c, target, x, y, k, 0, 0, w, hh - f.s, false);
          const int below = hh + f.s + 1;
          drawImagePart(c, target, x, y + below, k, 0, below, w, h - below, false);
        }
        break;
      }
      case 127:
        // Example: total 300 and counter 150 give opacity 127.
        setBlendOpacity(c,
                        static_cast<int>(static_cast<std::int64_t>(tr.counter) * 255 / tr.total));
        drawImage(c, target, x, y, k, false);
        break;
      default:
        break;
    }
  }
  // Opacity goes back to 255 on every call, drawn or not, so later draws are not faded.
  setBlendOpacity(c, 255);
  if (f.done) endTransition(e);
}

// Only kind, timer and subframe come back from stepShake into the interpreter and graphics state;
// amplitude and period are only read. When the shake ends, effect_wait is cleared.
ShakeOffset shakeOffsets(Engine& e) {
  Interpreter& in = e.interp;
  Graphics& g = e.graphics;
  ShakeCounters shake{in.shake_kind, in.shake_amplitude, in.shake_timer, in.shake_period,
                      g.shake_subframe};
  bool ended = false;
  const ShakeOffset offset = stepShake(shake, g.random, ended);
  in.shake_kind = shake.kind;
  in.shake_timer = shake.timer;
  g.shake_subframe = shake.subframe;
  if (ended) e.state.effect_wait = 0;
  return offset;
}

}  // namespace velm
