// libFuzzer target for the compressed-picture decoder. The input is one
// picture entry (header and data). A damaged picture must give a clear
// failure; a decoded one must have exactly width x height x 4 bytes. Small
// decoded pictures are encoded again (automatic choice and the input's own
// passes) and must decode back to the same pixels, so the encoder is
// exercised on the odd pixel data the decoder produces.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "archive/picture_codec.h"

namespace {

// Keeps lying headers cheap: at most 4 MiB of pixels.
constexpr velm::PictureLimits kLimits{4u << 20};
constexpr std::size_t kRoundTripMax = 4u << 10;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velm;
  const std::span<const std::uint8_t> entry(data, size);
  std::string error;
  std::optional<Picture> picture = decodePicture(entry, error, kLimits);
  if (!picture) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (picture->width <= 0 || picture->height <= 0 ||
      picture->pixels.size() != std::size_t(picture->width) * picture->height * 4) {
    std::abort();
  }
  if (picture->pixels.size() > kRoundTripMax) return 0;
  // The automatic choice, and the passes the input itself used.
  for (int flags : {-1, data[2] & 0xC0}) {
    std::optional<Bytes> again = encodePicture(*picture, error, {flags});
    if (!again) std::abort();
    std::optional<Picture> back = decodePicture(*again, error, kLimits);
    if (!back || back->width != picture->width || back->height != picture->height ||
        back->pixels != picture->pixels) {
      std::abort();
    }
  }
  return 0;
}
