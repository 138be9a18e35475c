/*
 * Implements the pixel routines on 32-bit images, four bytes a pixel, addressed through a row
 * stride. Each handle form looks its images up in the canvas and calls the view form, which does
 * nothing on an unusable view. Copies and composites first get the overlap of source and
 * destination from clipCopy, then narrow it to the view's damage box and report the written area
 * through wrote before touching pixels; fills clip by hand the same way. The plate builder is the
 * only routine that creates an image, and tintImage works on an Image directly.
 */
#include "graphics/pixels.h"

#include <algorithm>
#include <cstring>

#include "graphics/blend.h"
#include "graphics/clip.h"

namespace velm {

namespace {

// A view with no pixels or with a zero or negative side makes every routine return without
// writing.
bool usable(PixelView v) { return v.data != nullptr && v.width > 0 && v.height > 0; }
bool usable(ConstPixelView v) { return v.data != nullptr && v.width > 0 && v.height > 0; }

// Byte address of pixel (x, y): rows are stride bytes apart, pixels 4 bytes apart.
std::uint8_t* at(PixelView v, int x, int y) {
  return v.data + y * v.stride + static_cast<std::ptrdiff_t>(x) * 4;
}
const std::uint8_t* at(ConstPixelView v, int x, int y) {
  return v.data + y * v.stride + static_cast<std::ptrdiff_t>(x) * 4;
}

// An unknown handle gives an empty view, so the view routines then do nothing.
PixelView imageView(Canvas& canvas, int handle) {
  Image* image = findImage(canvas.images, handle);
  return image == nullptr ? PixelView{} : viewOf(*image);
}

// Shared by copyImage and copyRect once clipCopy has cut the run to both images; the damage-box
// cut and the wrote call come before the copy so the recorded area matches what is written.
void copyRun(PixelView dst, ConstPixelView src, ClippedCopy c) {
  if (!narrowToBox(c, dst.clip)) return;
  dst.wrote(c.dst_x, c.dst_y, c.w, c.h);
  for (int r = 0; r < c.h; ++r) {
    // memmove: source and destination may be the same image.
    std::memmove(at(dst, c.dst_x, c.dst_y + r), at(src, c.src_x, c.src_y + r),
                 static_cast<std::size_t>(c.w) * 4);
  }
}

// memcpy of the 32-bit value writes it in memory byte order and needs no alignment of the row.
void fillRun(std::uint8_t* row, int n, std::uint32_t pixel) {
  for (int i = 0; i < n; ++i) std::memcpy(row + 4 * i, &pixel, 4);
}

// [x1, x2) × [y1, y2) ordered and cut to the view; false when empty.
bool orderAndClip(PixelView dst, int& x1, int& y1, int& x2, int& y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, dst.width);
  y2 = std::min(y2, dst.height);
  return x1 < x2 && y1 < y2;
}

}  // namespace

void alphaComposite(PixelView dst, int x, int y, ConstPixelView src, bool plain) {
  if (!usable(dst) || !usable(src)) return;
  // The whole source is the run; a negative x or y makes clipCopy start the run inside the source,
  // and a run wholly outside the destination gives no value, so nothing is written.
  auto c =
      clipCopy(x, y, 0, 0, src.width, src.height, src.width, src.height, dst.width, dst.height);
  if (!c || !narrowToBox(*c, dst.clip)) return;
  dst.wrote(c->dst_x, c->dst_y, c->w, c->h);
  for (int r = 0; r < c->h; ++r) {
    std::uint8_t* d = at(dst, c->dst_x, c->dst_y + r);
    const std::uint8_t* s = at(src, c->src_x, c->src_y + r);
    // Both kernels give the same bytes; the handle form picks the reference one through
    // canvas.plain_kernels.
    if (plain) {
      compositeRowPlain(d, s, c->w);
    } else {
      compositeRowVector(d, s, c->w);
    }
  }
}

void alphaComposite(Canvas& canvas, int dst, int x, int y, int src) {
  const Image* source = findImage(canvas.images, src);
  PixelView target = imageView(canvas, dst);
  if (source == nullptr || !usable(target)) return;
  alphaComposite(target, x, y, viewOf(*source), canvas.plain_kernels);
}

void copyImage(PixelView dst, int x, int y, ConstPixelView src) {
  if (!usable(dst) || !usable(src)) return;
  auto c =
      clipCopy(x, y, 0, 0, src.width, src.height, src.width, src.height, dst.width, dst.height);
  if (c) copyRun(dst, src, *c);
}

void copyImage(Canvas& canvas, int dst, int x, int y, int src) {
  const Image* source = findImage(canvas.images, src);
  if (source == nullptr) return;
  copyImage(imageView(canvas, dst), x, y, viewOf(*source));
}

void copyRect(PixelView dst, int x, int y, ConstPixelView src, int top, int left, int bottom,
              int right) {
  if (!usable(dst) || !usable(src)) return;
  // Width and height are taken in 64 bits, so extreme right or bottom values do not wrap before
  // clipCopy checks them.
  auto c = clipCopy(x, y, left, top, std::int64_t{right} - left, std::int64_t{bottom} - top,
                    src.width, src.height, dst.width, dst.height);
  if (c) copyRun(dst, src, *c);
}

void copyRect(Canvas& canvas, int dst, int x, int y, int src, int top, int left, int bottom,
              int right) {
  const Image* source = findImage(canvas.images, src);
  if (source == nullptr) return;
  copyRect(imageView(canvas, dst), x, y, viewOf(*source), top, left, bottom, right);
}

void fillRect(PixelView dst, int x1, int y1, int x2, int y2, std::uint32_t pixel) {
  if (!usable(dst) || !orderAndClip(dst, x1, y1, x2, y2)) return;
  // After the view, the rectangle is cut to the damage box when the view has one; an empty overlap
  // writes nothing and records nothing.
  if (const DamageBox* box = dst.clip) {
    x1 = std::max(x1, box->x1);
    y1 = std::max(y1, box->y1);
    x2 = std::min(x2, box->x2);
    y2 = std::min(y2, box->y2);
    if (x1 >= x2 || y1 >= y2) return;
  }
  dst.wrote(x1, y1, x2 - x1, y2 - y1);
  for (int y = y1; y < y2; ++y) fillRun(at(dst, x1, y), x2 - x1, pixel);
}

void fillRect(Canvas& canvas, int dst, int x1, int y1, int x2, int y2, std::uint32_t pixel) {
  fillRect(imageView(canvas, dst), x1, y1, x2, y2, pixel);
}

void frameRect(PixelView dst, int x1, int y1, int x2, int y2, std::uint32_t pixel) {
  if (!usable(dst)) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // Example: (0, 0)–(4, 3) gives row 0 and row 2 across x 0 … 3, then columns 0 and 3 at row 1
  // only, so no pixel is written twice. For a rectangle one row high the top and bottom lines
  // coincide and the side fills are empty.
  if (x1 >= x2 || y1 >= y2) return;
  // The border lines of the whole rectangle, each cut to the view.
  fillRect(dst, x1, y1, x2, y1 + 1, pixel);
  fillRect(dst, x1, y2 - 1, x2, y2, pixel);
  fillRect(dst, x1, y1 + 1, x1 + 1, y2 - 1, pixel);
  fillRect(dst, x2 - 1, y1 + 1, x2, y2 - 1, pixel);
}

void frameRect(Canvas& canvas, int dst, int x1, int y1, int x2, int y2, std::uint32_t pixel) {
  frameRect(imageView(canvas, dst), x1, y1, x2, y2, pixel);
}

std::optional<Image> buildPlate(int width, int height, ConstPixelView parts) {
  std::optional<Image> plate = makeImage(width, height);
  if (!plate) return std::nullopt;
  if (!usable(parts)) return plate;
  // Cell size from the parts picture: 24 × 24 parts give 8 × 8 cells.
  const int cw = parts.width / 3;
  const int ch = parts.height / 3;
  if (cw < 1 || ch < 1) return plate;
  PixelView dst = viewOf(*plate);
  // Inside: the 8 × 8 block at (8, 8), one tile per cell step.
  for (int y = ch; y < height - ch; y += ch) {
    for (int x = cw; x < width - cw; x += cw) copyRect(dst, x, y, parts, 8, 8, 16, 16);
  }
  // Top and bottom edges.
  for (int x = cw; x < width - cw; x += cw) {
    copyRect(dst, x, 0, parts, 0, cw, ch, 2 * cw);
    copyRect(dst, x, height - ch, parts, 2 * ch, cw, 3 * ch, 2 * cw);
  }
  // Left and right edges.
  for (int y = ch; y < height - ch; y += ch) {
    copyRect(dst, 0, y, parts, ch, 0, 2 * ch, cw);
    copyRect(dst, width - cw, y, parts, ch, 2 * cw, 2 * ch, 3 * cw);
  }
  // Corners.
  copyRect(dst, 0, 0, parts, 0, 0, ch, cw);
  copyRect(dst, width - cw, 0, parts, 0, 2 * cw, ch, 3 * cw);
  copyRect(dst, 0, height - ch, parts, 2 * ch, 0, 3 * ch, cw);
  copyRect(dst, width - cw, height - ch, parts, 2 * ch, 2 * cw, 3 * ch, 3 * cw);
  return plate;
}

int buildPlate(Canvas& canvas, int width, int height, int parts) {
  // A missing parts handle still yields a plate: the view form given the empty view returns the
  // cleared image.
  const Image* source = findImage(canvas.images, parts);
  std::optional<Image> plate =
      buildPlate(width, height, source == nullptr ? ConstPixelView{} : viewOf(*source));
  if (!plate) return -1;
  return addImage(canvas.images, std::move(*plate));
}

void tintImage(Image& image, std::uint32_t tint) {
  // Only BGRA images are changed; any other format or a malformed image is left as it is.
  if (image.format != PixelFormat::kBgra32 || !wellFormed(image)) return;
  const unsigned tb = tint & 0xFF;
  const unsigned tg = (tint >> 8) & 0xFF;
  const unsigned tr = (tint >> 16) & 0xFF;
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    std::uint8_t* p = image.pixels.data() + i;
    // Example: blue 30, green 60, red 90 give g = 60; with tint 0x00FF8000 blue becomes 0, green
    // 60 × 128 >> 8 = 30 and red 60 × 255 >> 8 = 59. Byte 3, the alpha, is never written.
    const unsigned g = (static_cast<unsigned>(p[0]) + p[1] + p[2]) / 3;
    p[0] = static_cast<std::uint8_t>(g * tb >> 8);
    p[1] = static_cast<std::uint8_t>(g * tg >> 8);
    p[2] = static_cast<std::uint8_t>(g * tr >> 8);
  }
}

}  // namespace velm
