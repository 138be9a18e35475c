// Small images for the graphics tests.
#pragma once

#include <cstdint>
#include <random>

#include "graphics/image.h"

namespace velm::test {

// Writes the pixel's bytes lowest first into each 4-byte group, so 0xFF336699 stores 0x99, 0x66,
// 0x33, 0xFF; the loop steps by 4, assuming makeImage's default format has four bytes per pixel.
inline Image solidImage(int width, int height, std::uint32_t pixel) {
  Image image = *makeImage(width, height);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = static_cast<std::uint8_t>(pixel);
    image.pixels[i + 1] = static_cast<std::uint8_t>(pixel >> 8);
    image.pixels[i + 2] = static_cast<std::uint8_t>(pixel >> 16);
    image.pixels[i + 3] = static_cast<std::uint8_t>(pixel >> 24);
  }
  return image;
}

// Random colours; alpha drawn so that 0 and 255 (the kernels' fast paths)
// are as common as the values between, in runs as real sprites have them.
inline Image randomImage(int width, int height, unsigned seed) {
  Image image = *makeImage(width, height);
  std::mt19937 rng(seed);
  std::uint8_t alpha = 0;
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = static_cast<std::uint8_t>(rng());
    image.pixels[i + 1] = static_cast<std::uint8_t>(rng());
    image.pixels[i + 2] = static_cast<std::uint8_t>(rng());
    // Each pixel has a 1-in-5 chance to redraw alpha and otherwise repeats the previous pixel's,
    // which forms runs; a redraw picks 0, 255 or a random byte with equal odds, and alpha starts
    // at 0.
    if (rng() % 5 == 0) {
      const unsigned pick = rng() % 3;
      alpha = pick == 0 ? 0 : pick == 1 ? 255 : static_cast<std::uint8_t>(rng());
    }
    image.pixels[i + 3] = alpha;
  }
  return image;
}

inline Image randomGrey(int width, int height, unsigned seed) {
  Image image = *makeImage(width, height, PixelFormat::kGrey8);
  std::mt19937 rng(seed);
  for (auto& b : image.pixels) b = static_cast<std::uint8_t>(rng());
  return image;
}

inline void setPixel(Image& image, int x, int y, std::uint32_t pixel) {
  // The offset is computed in size_t before scaling by 4, e.g. x=2, y=1, width=10 gives byte 48;
  // nothing checks x or y against the image bounds.
  std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
  p[0] = static_cast<std::uint8_t>(pixel);
  p[1] = static_cast<std::uint8_t>(pixel >> 8);
  p[2] = static_cast<std::uint8_t>(pixel >> 16);
  p[3] = static_cast<std::uint8_t>(pixel >> 24);
}

}  // namespace velm::test
