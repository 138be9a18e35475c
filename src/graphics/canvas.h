// The drawing layer. The engine draws in software: drawable images are
// engine-owned 32-bit images (or grey-level images used as rule images), the
// target of every drawing operation is a PixelView (the platform's back
// buffer, an off-screen drawable, or any 32-bit image), and every pixel is
// written with the blend arithmetic of graphics/blend.h. Nothing here depends
// on a window system; the platform only presents the finished back buffer.
//
// Coordinates may be anything: every operation clips to the source and to
// the target and never touches memory outside them. Drawing operations
// return 0, or -1 when a handle is not valid (nothing is drawn then).
#pragma once

#include <cstdint>

#include "graphics/blend.h"
#include "graphics/image.h"

namespace velm {

struct Canvas {
  ImageTable images;     // in-memory images
  ImageTable drawables;  // drawable images
  // The blend mode: alpha blending at this opacity (0 ... 255). 255 draws
  // plainly, which is the state every frame starts in.
  int blend_opacity = 255;
  // Draw with the plain reference kernels instead of the vectorised ones
  // (the results are the same bytes; tests and benchmarks compare them).
  bool plain_kernels = false;
};

inline constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// Fills the whole target with one pixel value (black, opaque by default).
void clearTarget(PixelView target, std::uint32_t pixel = kOpaqueBlack);
// Alpha blending at the opacity, clamped to 0 ... 255.
void setBlendOpacity(Canvas& canvas, int opacity);

// A drawable copy of an in-memory image; a grey-level image becomes an
// opaque grey picture. The drawable's handle, or -1.
int makeDrawable(Canvas& canvas, int image);
// A grey-level drawable to draw through (a rule image): a grey image is
// copied, a 32-bit image gives (blue + green + red) / 3 per pixel. Handle or -1.
int makeBlendDrawable(Canvas& canvas, int image);
// An off-screen drawable of the size, opaque black. Handle or -1.
int makeScreenDrawable(Canvas& canvas, int width, int height);
// True = failed (the handle was not valid).
bool releaseDrawable(Canvas& canvas, int drawable);
// Releases every drawable; every earlier drawable handle becomes invalid.
void releaseAllDrawables(Canvas& canvas);
// A view to draw onto an off-screen 32-bit drawable; empty when the handle
// is not valid or names a grey-level drawable.
PixelView drawableView(Canvas& canvas, int drawable);

// Draws the whole drawable with its top-left corner at (x, y); with its
// transparency (its alpha) or without (opaque).
int drawImage(Canvas& canvas, PixelView target, int x, int y, int drawable, bool transparent);
// Draws the drawable's rectangle of width × height from (src_x, src_y) with
// its top-left corner at (x, y). The part of the rectangle outside the
// drawable is not drawn.
int drawImagePart(Canvas& canvas, PixelView target, int x, int y, int drawable, int src_x,
                  int src_y, int width, int height, bool transparent);
// Draws the whole drawable scaled to the rectangle [x1, x2) × [y1, y2) by
// nearest sampling: target column x1 + i shows source column
// (2i + 1) × source width / (2 × (x2 − x1)), and rows alike. An empty or
// reversed rectangle draws nothing.
int drawImageStretched(Canvas& canvas, PixelView target, int x1, int y1, int x2, int y2,
                       int drawable, bool transparent);
// Draws the drawable at (x, y) through the grey-level drawable `rule`, whose
// top-left corner lies on the drawable's: a pixel whose rule grey level is m
// is drawn at ruleOpacity(m, border, range) (graphics/blend.h) combined with
// the blend opacity and the pixel's alpha. Pixels beyond the rule image count
// as grey level 0. -1 when either handle is not valid or `rule` is not a
// grey-level drawable.
int drawImageThroughRule(Canvas& canvas, PixelView target, int x, int y, int drawable, int rule,
                         int border, int range, bool transparent);
// Copies the source's rectangle [x1, x2) × [y1, y2) into the drawable at its
// (0, 0), all four bytes of each pixel; what lies outside the source or the
// drawable is left as it was. -1 when the handle is not a 32-bit drawable.
int copyToDrawable(Canvas& canvas, ConstPixelView source, int x1, int y1, int x2, int y2,
                   int drawable);

}  // namespace velm
