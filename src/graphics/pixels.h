// Pixel routines on in-memory 32-bit images: the picture composite, row-run
// copies, rectangle fill and frame, the nine-cell plate builder and the
// monochrome tint. All clip to the destination; none allocates except the
// plate builder. Each routine comes in two forms: on views (any 32-bit
// pixels) and on in-memory image handles of a Canvas (an invalid handle does
// nothing).
#pragma once

#include <cstdint>
#include <optional>

#include "graphics/canvas.h"
#include "graphics/image.h"

namespace velm {

// Composites the whole source at (x, y) with the source's alpha a:
// blue, green and red become ((255 − a) × dst + a × src) >> 8 and the
// destination's alpha byte is kept. Negative x or y skip the first source
// columns or rows. `plain` selects the reference kernel (same bytes).
void alphaComposite(PixelView dst, int x, int y, ConstPixelView src, bool plain = false);
void alphaComposite(Canvas& canvas, int dst, int x, int y, int src);

// Copies the whole source to (x, y), all four bytes, no blending.
void copyImage(PixelView dst, int x, int y, ConstPixelView src);
void copyImage(Canvas& canvas, int dst, int x, int y, int src);

// Copies the source rectangle of columns left … right − 1 and rows
// top … bottom − 1 to (x, y), all four bytes.
void copyRect(PixelView dst, int x, int y, ConstPixelView src, int top, int left, int bottom,
              int right);
void copyRect(Canvas& canvas, int dst, int x, int y, int src, int top, int left, int bottom,
              int right);

// Writes the pixel to every pixel of [x1, x2) × [y1, y2), corners in any order.
void fillRect(PixelView dst, int x1, int y1, int x2, int y2, std::uint32_t pixel);
void fillRect(Canvas& canvas, int dst, int x1, int y1, int x2, int y2, std::uint32_t pixel);

// As fillRect, but only the border of the rectangle: the top row, the bottom
// row (y2 − 1) and the left and right columns of the rows between.
void frameRect(PixelView dst, int x1, int y1, int x2, int y2, std::uint32_t pixel);
void frameRect(Canvas& canvas, int dst, int x1, int y1, int x2, int y2, std::uint32_t pixel);

// The nine-cell plate of width × height from a window-parts picture read as
// 3 × 3 cells of (parts width / 3) × (parts height / 3): the inside tiled with
// the parts' 8 × 8 block at (8, 8) at steps of one cell, the edges tiled with
// the edge cells, the four corner cells at the corners. The new image starts
// transparent black; where the tiles leave gaps it stays so. A parts picture
// smaller than 3 × 3 pixels gives the cleared image. nullopt for a bad size.
std::optional<Image> buildPlate(int width, int height, ConstPixelView parts);
// The same into a new in-memory image of the canvas: its handle, or -1 for a
// bad size. An invalid parts handle gives the cleared image.
int buildPlate(Canvas& canvas, int width, int height, int parts);

// Turns a 32-bit image into a monochrome picture of the tint 0x00RRGGBB:
// g = (blue + green + red) / 3, then blue = g × tint blue >> 8, green and red
// alike; alpha kept.
void tintImage(Image& image, std::uint32_t tint);

}  // namespace velm
