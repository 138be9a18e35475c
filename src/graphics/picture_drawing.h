// Drawing pictures onto a picture area with an opacity, with or without the
// source's alpha, clipped to both; and reading the BMP files a game may ship
// beside its archives.
//
// Operations: drawPicture, drawPicturePart, drawViewPart, decodeBmp,
// hasPicture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "graphics/image.h"
#include "graphics/pixels.h"

namespace velm {

// Draws `src` (its rectangle sx, sy, w, h) at (x, y) of the target at the
// opacity, with or without the source's alpha, clipped to both.
void drawPicturePart(PixelView target, int x, int y, const Image& src, int sx, int sy, int w, int h,
                     int opacity, bool transparent);
void drawPicture(PixelView target, int x, int y, const Image& src, int opacity, bool transparent);
void drawViewPart(PixelView target, int x, int y, ConstPixelView src, int sx, int sy, int w, int h,
                  int opacity, bool transparent);
void drawViewPart(PixelView target, int x, int y, ConstPixelView src, int opacity,
                  bool transparent);

// A BMP file (uncompressed 8, 24 or 32 bits a pixel, bottom-up or top-down)
// as an opaque 32-bit image; nullopt for anything else or damaged data.
std::optional<Image> decodeBmp(const std::uint8_t* data, std::size_t size);

// True when the image holds a picture (not empty and well formed).
bool hasPicture(const Image& image);

}  // namespace velm
