// The engine's compressed picture: a 16-byte header and LZ-compressed pixel
// data (32 bits a pixel: blue, green, red, alpha; rows top to bottom),
// optionally run-length coded before the LZ stage and delta-coded per byte
// lane before that.
//
// Header: 0 tag (2 bytes, ignored), 2 flags (0x80 delta, 0x40 run-length),
// 3 bytes per pixel (4), 4 compressed length C, 8 LZ output length A (used
// with run-length only), 12 width, 14 height; then C bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/files.h"

namespace velm {

inline constexpr std::size_t kPictureHeaderSize = 16;
inline constexpr std::uint8_t kPictureDeltaFlag = 0x80;
inline constexpr std::uint8_t kPictureRunLengthFlag = 0x40;
// Tag the encoder writes into bytes 0 and 1.
inline constexpr std::uint8_t kPictureTag[2] = {'V', 'P'};

// A decoded picture: width * height pixels of 4 bytes (B, G, R, A).
struct Picture {
  int width = 0;
  int height = 0;
  Bytes pixels;
};

struct PictureHeader {
  std::uint8_t flags = 0;
  std::uint8_t bytes_per_pixel = 0;
  std::uint32_t compressed_size = 0;  // C
  std::uint32_t lz_size = 0;          // A
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// Bounds on what a picture may make the decoder allocate. A picture larger
// than the picture store's budget (60000 KiB, the larger of its two budgets)
// could never be kept, and one with a side beyond 16384 pixels is refused
// too; the packer refuses both when a picture is stored.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr std::uint64_t kMaxPictureBytes = 60000ull << 10;
struct PictureLimits {
  std::uint64_t max_pixel_bytes = kMaxPictureBytes;
  int max_side = kMaxPictureSide;
};
// The reason a picture of that size is refused, or "" when it is within the
// limits. The text states the limits.
std::string pictureSizeRefusal(std::uint64_t width, std::uint64_t height,
                               const PictureLimits& limits = {});

std::optional<PictureHeader> parsePictureHeader(std::span<const std::uint8_t> entry);

// Decodes one picture entry (header and data). A damaged picture (lengths
// that do not fit the data, a match reaching before the start of the output,
// input ending early, bytes per pixel other than 4, a size beyond `limits`)
// gives nullopt with the reason in `error`; nothing is read or written outside
// the buffers.
std::optional<Picture> decodePicture(std::span<const std::uint8_t> entry, std::string& error,
                                     const PictureLimits& limits = {});

// The three stages on their own. Each returns true when the input is damaged
// (ends too early, a match reaches before the output start); the output is
// never written past `out_size`.
bool lzDecode(std::span<const std::uint8_t> in, std::uint8_t* out, std::size_t out_size);
bool runLengthDecode(std::span<const std::uint8_t> in, std::uint8_t* out, std::size_t out_size);
void deltaDecode(std::uint8_t* data, std::size_t size);

// Encoder side. The LZ coder searches its matches with hash chains (fast) or
// with binary trees over the window (thorough: finds the longest matches
// where many earlier positions share their first bytes, and chooses its
// tokens by the cheapest parse of each block rather than greedily).
enum class LzEffort { kFast, kThorough };
Bytes lzEncode(std::span<const std::uint8_t> in, LzEffort effort = LzEffort::kThorough);
Bytes runLengthEncode(std::span<const std::uint8_t> in);
void deltaEncode(std::uint8_t* data, std::size_t size);

struct PictureEncodeOptions {
  // -1: try the combinations of the delta and run-length passes and keep
  // the smallest (a run-length pass that removes less than a tenth of the
  // bytes is not tried further). Pictures above 256 KiB compare the
  // combinations on samples and code only the best one whole, with the
  // thorough match finder when the samples compress below a quarter.
  // Otherwise exactly these flags (0x80 and/or 0x40), thorough coder.
  int flags = -1;
};

// Encodes 32-bit pixels into a picture entry (header and data). nullopt with
// `error` set when the size cannot be stored (0 or above 65535 per side, or
// pixels not width * height * 4 bytes).
std::optional<Bytes> encodePicture(const Picture& picture, std::string& error,
                                   const PictureEncodeOptions& options = {});

}  // namespace velm
