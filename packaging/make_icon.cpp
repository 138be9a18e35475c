// Writes the player's window icon as a PNG file, for the desktop entry:
//   velm-icon OUT.png
// The picture is the one the window shows (drawWindowIcon), so the two never
// drift apart.
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/sdl/window_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velm-icon OUT.png\n");
    return 2;
  }
  const std::vector<std::uint32_t> argb = velm::drawWindowIcon();
  std::vector<png_byte> rgba(argb.size() * 4);
  for (std::size_t i = 0; i < argb.size(); ++i) {
    rgba[i * 4 + 0] = static_cast<png_byte>(argb[i] >> 16);
    rgba[i * 4 + 1] = static_cast<png_byte>(argb[i] >> 8);
    rgba[i * 4 + 2] = static_cast<png_byte>(argb[i]);
    rgba[i * 4 + 3] = static_cast<png_byte>(argb[i] >> 24);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = velm::kIconSize;
  image.height = velm::kIconSize;
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, argv[1], 0, rgba.data(), 0, nullptr)) {
    std::fprintf(stderr, "velm-icon: cannot write %s: %s\n", argv[1], image.message);
    return 1;
  }
  return 0;
}
