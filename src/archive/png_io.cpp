/*
 * Converts between PNG bytes and Picture pixels in B, G, R, A order through libpng's simplified
 * png_image interface, entirely in memory. Decoding reads the header first and refuses empty or
 * over-limit sizes before any pixel buffer is allocated. It then has libpng convert whatever
 * colour type the file has into the fixed four-byte format. Encoding checks the buffer length,
 * asks libpng for the compressed size, then writes into a buffer of that size.
 */
#include "archive/png_io.h"

#include <png.h>

#include <cstring>

namespace velm {

bool isPng(std::span<const std::uint8_t> data) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return data.size() >= 8 && std::memcmp(data.data(), kSignature, 8) == 0;
}

std::optional<Picture> decodePng(std::span<const std::uint8_t> data, std::string& error,
                                 const PictureLimits& limits) {
  png_image image;
  // The simplified API needs a zeroed struct with only the version set before its first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
    error = std::string("not a readable PNG: ") + image.message;
    return std::nullopt;
  }
  if (image.width == 0 || image.height == 0) {
    error = "PNG of zero size";
    png_image_free(&image);
    return std::nullopt;
  }
  // pictureSizeRefusal gives an empty string when the size is within limits; it runs before the
  // pixel buffer is sized, so an oversized header never causes a large allocation.
  if (std::string why = pictureSizeRefusal(image.width, image.height, limits); !why.empty()) {
    error = "PNG " + why;
    png_image_free(&image);
    return std::nullopt;
  }
  // Setting the format after the header is read makes finish_read convert any colour type to four
  // bytes per pixel, so PNG_IMAGE_SIZE gives width × height × 4.
  image.format = PNG_FORMAT_BGRA;
  Picture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels.resize(PNG_IMAGE_SIZE(image));
  // Row stride 0 lets libpng use the packed stride; no background or colour map is needed for a
  // format with alpha.
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
    error = std::string("damaged PNG: ") + image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

std::optional<Bytes> encodePng(const Picture& picture, std::string& error) {
  // The buffer must hold exactly four bytes per pixel, e.g. a 3 × 2 picture needs 24 bytes.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != std::size_t(picture.width) * picture.height * 4) {
    error = "picture has no pixels to write";
    return std::nullopt;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // This first pass only measures the encoded size.
  if (!png_image_write_get_memory_size(image, size, 0, picture.pixels.data(), 0, nullptr)) {
    error = std::string("cannot encode PNG: ") + image.message;
    return std::nullopt;
  }
  Bytes out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, picture.pixels.data(), 0, nullptr)) {
    error = std::string("cannot encode PNG: ") + image.message;
    return std::nullopt;
  }
  // write_to_memory sets size to the number of bytes it actually wrote.
  out.resize(size);
  return out;
}

}  // namespace velm
