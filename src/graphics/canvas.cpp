/*
 * Turns the canvas's loaded images into drawables, BGRA32 ones to draw and Grey8 ones to serve as
 * rule images, and draws them into PixelViews whole, in part, stretched or through a rule. Each
 * drawImage* call clips to the target and its damage box, and reports the rectangle through wrote
 * before touching pixels. It then hands each row to blendRow with the canvas's blend opacity and
 * kernel choice. These calls return -1 for an unknown handle or a drawable of the wrong format,
 * and 0 otherwise, even when nothing is drawn.
 */
#include "graphics/canvas.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "graphics/clip.h"

namespace velm {

namespace {

// An empty view, such as drawableView gives for an unknown handle, makes every draw a no-op that
// returns 0.
bool usable(PixelView target) {
  return target.data != nullptr && target.width > 0 && target.height > 0;
}

// Refuses Grey8 rule drawables as colour sources; callers turn the null into -1.
const Image* colourDrawable(const Canvas& canvas, int drawable) {
  const Image* image = findImage(canvas.drawables, drawable);
  if (image == nullptr || image->format != PixelFormat::kBgra32) return nullptr;
  return image;
}

void blendRow(const Canvas& canvas, std::uint8_t* dst, const std::uint8_t* src, int n,
              const BlendSpan& span) {
  if (canvas.plain_kernels) {
    blendRowPlain(dst, src, n, span);
  } else {
    blendRowVector(dst, src, n, span);
  }
}

std::uint8_t* rowAt(PixelView view, int x, int y) {
  return view.data + y * view.stride + static_cast<std::ptrdiff_t>(x) * 4;
}

// Image rows are tightly packed, width times the format's byte count, unlike the stride-stepped
// rows of rowAt.
const std::uint8_t* imageRow(const Image& image, int x, int y) {
  return image.pixels.data() +
         (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) *
             static_cast<std::size_t>(bytesPerPixel(image.format));
}

BlendSpan spanFor(const Canvas& canvas, bool transparent) {
  BlendSpan span;
  span.opacity = canvas.blend_opacity;
  span.transparent = transparent;
  return span;
}

// The 64-bit arguments let offsets and sizes be added without int overflow before clipCopy trims
// them to both images.
int drawClipped(const Canvas& canvas, PixelView target, const Image& source, std::int64_t x,
                std::int64_t y, std::int64_t sx, std::int64_t sy, std::int64_t w, std::int64_t h,
                const BlendSpan& span) {
  if (!usable(target)) return 0;
  auto clip =
      clipCopy(x, y, sx, sy, w, h, source.width, source.height, target.width, target.height);
  if (!clip || !narrowToBox(*clip, target.clip)) return 0;
  target.wrote(clip->dst_x, clip->dst_y, clip->w, clip->h);
  for (int r = 0; r < clip->h; ++r) {
    blendRow(canvas, rowAt(target, clip->dst_x, clip->dst_y + r),
             imageRow(source, clip->src_x, clip->src_y + r), clip->w, span);
  }
  return 0;
}

}  // namespace

// A raw fill inside the view and its damage box, with no blend or opacity. A non-zero pixel is
// copied as four bytes in the machine's order.
void clearTarget(PixelView target, std::uint32_t pixel) {
  if (!usable(target)) return;
  ClippedCopy c{0, 0, 0, 0, target.width, target.height};
  if (!narrowToBox(c, target.clip)) return;
  target.wrote(c.dst_x, c.dst_y, c.w, c.h);
  for (int y = c.dst_y; y < c.dst_y + c.h; ++y) {
    std::uint8_t* row = rowAt(target, c.dst_x, y);
    if (pixel == 0) {
      std::memset(row, 0, static_cast<std::size_t>(c.w) * 4);
    } else {
      for (int x = 0; x < c.w; ++x) std::memcpy(row + 4 * x, &pixel, 4);
    }
  }
}

// 300 becomes 255 and -5 becomes 0. The value holds for every later draw on this canvas.
void setBlendOpacity(Canvas& canvas, int opacity) {
  canvas.blend_opacity = std::clamp(opacity, 0, 255);
}

// Any non-BGRA32 image is read as one grey byte per pixel and expanded to opaque grey, with the
// colour bytes set to the level and alpha to 255. Returns the new handle, or -1 for an unknown
// image or when makeImage fails.
int makeDrawable(Canvas& canvas, int image) {
  const Image* source = findImage(canvas.images, image);
  if (source == nullptr) return -1;
  if (source->format == PixelFormat::kBgra32) return addImage(canvas.drawables, *source);
  std::optional<Image> copy = makeImage(source->width, source->height);
  if (!copy) return -1;
  for (std::size_t i = 0; i < source->pixels.size(); ++i) {
    const std::uint8_t g = source->pixels[i];
    std::uint8_t* p = copy->pixels.data() + 4 * i;
    p[0] = p[1] = p[2] = g;
    p[3] = 255;
  }
  return addImage(canvas.drawables, std::move(*copy));
}

// Colour pixels become the integer mean of blue, green and red, so (255, 0, 0) gives 85; alpha is
// ignored.
int makeBlendDrawable(Canvas& canvas, int image) {
  const Image* source = findImage(canvas.images, image);
  if (source == nullptr) return -1;
  if (source->format == PixelFormat::kGrey8) return addImage(canvas.drawables, *source);
  std::optional<Image> grey = makeImage(source->width, source->height, PixelFormat::kGrey8);
  if (!grey) return -1;
  for (std::size_t i = 0; i < grey->pixels.size(); ++i) {
    const std::uint8_t* p = source->pixels.data() + 4 * i;
    grey->pixels[i] = static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3);
  }
  return addImage(canvas.drawables, std::move(*grey));
}

int makeScreenDrawable(Canvas& canvas, int width, int height) {
  std::optional<Image> image = makeImage(width, height);
  if (!image) return -1;
  clearTarget(viewOf(*image));
  return addImage(canvas.drawables, std::move(*image));
}

bool releaseDrawable(Canvas& canvas, int drawable) {
  return releaseImage(canvas.drawables, drawable);
}

void releaseAllDrawables(Canvas& canvas) { releaseAllImages(canvas.drawables); }

// imageChanged runs before the view is handed out, because the caller may write through it.
PixelView drawableView(Canvas& canvas, int drawable) {
  Image* image = findImage(canvas.drawables, drawable);
  if (image == nullptr) return {};
  imageChanged(canvas.drawables, drawable);
  return viewOf(*image);
}

int drawImage(Canvas& canvas, PixelView target, int x, int y, int drawable, bool transparent) {
  const Image* source = colourDrawable(canvas, drawable);
  if (source == nullptr) return -1;
  return drawClipped(canvas, target, *source, x, y, 0, 0, source->width, source->height,
                     spanFor(canvas, transparent));
}

int drawImagePart(Canvas& canvas, PixelView target, int x, int y, int drawable, int src_x,
                  int src_y, int width, int height, bool transparent) {
  const Image* source = colourDrawable(canvas, drawable);
  if (source == nullptr) return -1;
  return drawClipped(canvas, target, *source, x, y, src_x, src_y, width, height,
                     spanFor(canvas, transparent));
}

// (x2, y2) is exclusive. An empty or reversed rectangle draws nothing, so there is no mirroring.
int drawImageStretched(Canvas& canvas, PixelView target, int x1, int y1, int x2, int y2,
                       int drawable, bool transparent) {
  const Image* source = colourDrawable(canvas, drawable);
  if (source == nullptr) return -1;
  const std::int64_t dw = std::int64_t{x2} - x1;
  const std::int64_t dh = std::int64_t{y2} - y1;
  if (!usable(target) || dw <= 0 || dh <= 0) return 0;
  std::int64_t left = std::max<std::int64_t>(x1, 0);
  std::int64_t right = std::min<std::int64_t>(x2, target.width);
  std::int64_t top = std::max<std::int64_t>(y1, 0);
  std::int64_t bottom = std::min<std::int64_t>(y2, target.height);
  if (const DamageBox* box = target.clip) {
    left = std::max<std::int64_t>(left, box->x1);
    right = std::min<std::int64_t>(right, box->x2);
    top = std::max<std::int64_t>(top, box->y1);
    bottom = std::min<std::int64_t>(bottom, box->y2);
  }
  if (left >= right || top >= bottom) return 0;
  const int n = static_cast<int>(right - left);
  std::vector<int> columns(static_cast<std::size_t>(n));
  // Nearest sample at pixel centres: offset k takes source column (2k + 1) * sw / (2 * dw), so 100
  // columns into 50 give 1, 3, 5 ... and 2 columns into 4 give 0, 0, 1, 1. k counts from x1, so
  // clipping does not shift the samples.
  for (int i = 0; i < n; ++i) {
    const std::int64_t k = left + i - x1;
    columns[static_cast<std::size_t>(i)] = static_cast<int>((2 * k + 1) * source->width / (2 * dw));
  }
  // The samples are gathered into one contiguous row because the kernels read a plain source row.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(n) * 4);
  const BlendSpan span = spanFor(canvas, transparent);
  target.wrote(static_cast<int>(left), static_cast<int>(top), n, static_cast<int>(bottom - top));
  for (std::int64_t ty = top; ty < bottom; ++ty) {
    const std::int64_t k = ty - y1;
    const int sy = static_cast<int>((2 * k + 1) * source->height / (2 * dh));
    const std::uint8_t* src = imageRow(*source, 0, sy);
    for (int i = 0; i < n; ++i) {
      std::memcpy(row.data() + 4 * i, src + 4 * columns[static_cast<std::size_t>(i)], 4);
    }
    blendRow(canvas, rowAt(target, static_cast<int>(left), static_cast<int>(ty)), row.data(), n,
             span);
  }
  return 0;
}

// The rule must be Grey8 and lies over the source's own coordinates: rule pixel (sx, sy) governs
// source pixel (sx, sy) wherever the source lands. ruleOpacity runs once per grey level into a
// table for this draw.
int drawImageThroughRule(Canvas& canvas, PixelView target, int x, int y, int drawable, int rule,
                         int border, int range, bool transparent) {
  const Image* source = colourDrawable(canvas, drawable);
  const Image* mask = findImage(canvas.drawables, rule);
  if (source == nullptr || mask == nullptr || mask->format != PixelFormat::kGrey8) return -1;
  if (!usable(target)) return 0;
  auto clip = clipCopy(x, y, 0, 0, source->width, source->height, source->width, source->height,
                       target.width, target.height);
  if (!clip || !narrowToBox(*clip, target.clip)) return 0;
  std::array<std::uint8_t, 256> opacity{};
  for (int m = 0; m < 256; ++m)
    opacity[static_cast<std::size_t>(m)] = static_cast<std::uint8_t>(ruleOpacity(m, border, range));
  BlendSpan span = spanFor(canvas, transparent);
  span.rule_opacity = opacity.data();
  // The rule row beside the drawn row; beyond the rule image the level is 0.
  std::vector<std::uint8_t> levels(static_cast<std::size_t>(clip->w), 0);
  // covered is the part of the clipped row inside the rule's width. Levels filled with 0 take
  // opacity[0], which need not be 0: ruleOpacity(0, 0, 1) is 256, clamped to 255.
  const int covered = std::clamp(mask->width - clip->src_x, 0, clip->w);
  target.wrote(clip->dst_x, clip->dst_y, clip->w, clip->h);
  for (int r = 0; r < clip->h; ++r) {
    const int sy = clip->src_y + r;
    if (sy < mask->height && covered > 0) {
      std::memcpy(levels.data(), imageRow(*mask, clip->src_x, sy),
                  static_cast<std::size_t>(covered));
      std::fill(levels.begin() + covered, levels.end(), 0);
    } else {
      std::fill(levels.begin(), levels.end(), 0);
    }
    span.rule = levels.data();
    blendRow(canvas, rowAt(target, clip->dst_x, clip->dst_y + r),
             imageRow(*source, clip->src_x, sy), clip->w, span);
  }
  return 0;
}

// A raw copy without blending: the source rectangle lands at (0, 0) of the drawable, clipped to
// both sizes, and memmove allows overlap with the drawable's own pixels. The drawable is marked
// changed even when nothing is copied, and no damage box applies.
int copyToDrawable(Canvas& canvas, ConstPixelView source, int x1, int y1, int x2, int y2,
                   int drawable) {
  Image* image = findImage(canvas.drawables, drawable);
  if (image == nullptr || image->format != PixelFormat::kBgra32) return -1;
  if (source.data == nullptr) return 0;
  imageChanged(canvas.drawables, drawable);
  // The rectangle is a source rectangle drawn at (0, 0) of the drawable.
  auto clip = clipCopy(0, 0, x1, y1, std::int64_t{x2} - x1, std::int64_t{y2} - y1, source.width,
                       source.height, image->width, image->height);
  if (!clip) return 0;
  for (int r = 0; r < clip->h; ++r) {
    std::memmove(image->pixels.data() +
                     (static_cast<std::size_t>(clip->dst_y + r) * image->width + clip->dst_x) * 4,
                 source.data + (clip->src_y + r) * source.stride + std::ptrdiff_t{clip->src_x} * 4,
                 static_cast<std::size_t>(clip->w) * 4);
  }
  return 0;
}

}  // namespace velm
