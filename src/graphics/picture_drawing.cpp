/*
 * Blends 32-bit pixel rectangles onto a target view and reads BMP files into opaque 32-bit images.
 * Every drawing entry point ends in the ten-argument drawViewPart, which clips the source
 * rectangle against both pictures and the target's clip box, records the written area, then blends
 * row by row. decodeBmp checks each header field against the buffer size before it reads any
 * pixels, then converts each row to blue, green, red and 255.
 */
#include "graphics/picture_drawing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "graphics/blend.h"
#include "graphics/clip.h"

namespace velm {

// A picture needs a positive size, the BGRA32 format and well-formed storage, and drawPicturePart
// checks this before it makes a view.
bool hasPicture(const Image& image) {
  return image.width > 0 && image.height > 0 && image.format == PixelFormat::kBgra32 &&
         wellFormed(image);
}

void drawViewPart(PixelView target, int x, int y, ConstPixelView src, int opacity,
                  bool transparent) {
  drawViewPart(target, x, y, src, 0, 0, src.width, src.height, opacity, transparent);
}

void drawViewPart(PixelView target, int x, int y, ConstPixelView src, int sx, int sy, int w, int h,
                  int opacity, bool transparent) {
  // An empty view or an opacity of 0 or less draws nothing and marks nothing as written.
  if (target.data == nullptr || target.width <= 0 || target.height <= 0) return;
  if (src.data == nullptr || src.width <= 0 || src.height <= 0 || opacity <= 0) return;
  auto clip = clipCopy(x, y, sx, sy, w, h, src.width, src.height, target.width, target.height);
  // The rectangle is cut to both pictures first, then to the target's clip box, and either step
  // can leave nothing to draw.
  if (!clip || !narrowToBox(*clip, target.clip)) return;
  BlendSpan span;
  span.opacity = std::min(opacity, 255);
  span.transparent = transparent;
  // The whole clipped rectangle is recorded once, before any row is blended; opacities above 255
  // were capped just above.
  target.wrote(clip->dst_x, clip->dst_y, clip->w, clip->h);
  for (int r = 0; r < clip->h; ++r) {
    // Rows are addressed through each view's stride, so views into larger pictures work, and each
    // pixel is 4 bytes.
    std::uint8_t* dst = target.data + static_cast<std::ptrdiff_t>(clip->dst_y + r) * target.stride +
                        static_cast<std::ptrdiff_t>(clip->dst_x) * 4;
    const std::uint8_t* from = src.data +
                               static_cast<std::ptrdiff_t>(clip->src_y + r) * src.stride +
                               static_cast<std::ptrdiff_t>(clip->src_x) * 4;
    blendRowVector(dst, from, clip->w, span);
  }
}

void drawPicturePart(PixelView target, int x, int y, const Image& src, int sx, int sy, int w, int h,
                     int opacity, bool transparent) {
  if (!hasPicture(src)) return;
  drawViewPart(target, x, y, viewOf(src), sx, sy, w, h, opacity, transparent);
}

void drawPicture(PixelView target, int x, int y, const Image& src, int opacity, bool transparent) {
  drawPicturePart(target, x, y, src, 0, 0, src.width, src.height, opacity, transparent);
}

namespace {

std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

std::optional<Image> decodeBmp(const std::uint8_t* data, std::size_t size) {
  // File header (14 bytes) and an information header of 40 bytes or more.
  if (data == nullptr || size < 54 || data[0] != 'B' || data[1] != 'M') return std::nullopt;
  const std::uint32_t pixel_offset = le32(data + 10);
  const std::uint32_t info_size = le32(data + 14);
  // size is at least 54 here, so size - 14 cannot wrap.
  if (info_size < 40 || info_size > size - 14) return std::nullopt;
  const std::int32_t width = static_cast<std::int32_t>(le32(data + 18));
  const std::int32_t raw_height = static_cast<std::int32_t>(le32(data + 22));
  const int bits = le16(data + 28);
  const std::uint32_t compression = le32(data + 30);
  // BI_RGB, or BI_BITFIELDS for 32-bit pictures in the usual B, G, R order.
  if (compression != 0 && !(compression == 3 && bits == 32)) return std::nullopt;
  if (bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  // INT32_MIN has no positive counterpart, so negating it below would overflow.
  if (raw_height == INT32_MIN) return std::nullopt;
  const bool top_down = raw_height < 0;
  const std::int32_t height = top_down ? -raw_height : raw_height;
  if (!validImageSize(width, height)) return std::nullopt;

  // The palette of an 8-bit picture follows the information header.
  std::array<std::uint32_t, 256> palette{};
  if (bits == 8) {
    std::uint32_t colours = le32(data + 46);
    // A count of 0 or above 256 means a full palette, and indexes past a smaller count read the
    // zero-filled entries, which are black.
    if (colours == 0 || colours > 256) colours = 256;
    const std::size_t at = 14 + static_cast<std::size_t>(info_size);
    if (at + std::size_t{4} * colours > size) return std::nullopt;
    // Blue is in the low byte of each entry, and the fourth byte is masked off.
    for (std::uint32_t i = 0; i < colours; ++i) palette[i] = le32(data + at + 4 * i) & 0xFFFFFF;
  }
  // Rows are padded to 4 bytes, so a 3-pixel 24-bit row is (72 + 31) / 32 × 4 = 12 bytes and a
  // 5-pixel 8-bit row is 8 bytes.
  const std::size_t row_bytes =
      ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
  // pixel_offset is checked first so that size - pixel_offset cannot wrap.
  if (pixel_offset > size || row_bytes * static_cast<std::size_t>(height) > size - pixel_offset) {
    return std::nullopt;
  }
  auto image = makeImage(width, height);
  if (!image) return std::nullopt;
  for (int y = 0; y < height; ++y) {
    // Output row 0 is the top, so for a bottom-up file of height 10 it comes from source row 9.
    const int source_row = top_down ? y : height - 1 - y;
    const std::uint8_t* in = data + pixel_offset + row_bytes * static_cast<std::size_t>(source_row);
    std::uint8_t* out = image->pixels.data() + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x, out += 4) {
      std::uint32_t bgr = 0;
      if (bits == 8) {
        bgr = palette[in[x]];
      } else {
        const std::uint8_t* p = in + static_cast<std::size_t>(x) * (bits / 8);
        // 24-bit and 32-bit pixels both take their first three bytes as blue, green and red, and a
        // 32-bit pixel's fourth byte is ignored along with any bitfield masks.
        bgr = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
              static_cast<std::uint32_t>(p[2]) << 16;
      }
      out[0] = bgr & 0xFF;
      out[1] = (bgr >> 8) & 0xFF;
      out[2] = (bgr >> 16) & 0xFF;
      out[3] = 255;
    }
  }
  return image;
}

}  // namespace velm
