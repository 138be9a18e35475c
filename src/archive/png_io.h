// PNG files to and from 32-bit pictures (blue, green, red, alpha), for the
// packing tool and for PNG entries of the second picture archive.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "archive/picture_codec.h"

namespace velm {

// True when the bytes start with the PNG signature.
bool isPng(std::span<const std::uint8_t> data);

// Decodes a PNG of any colour type into B, G, R, A pixels (alpha as stored,
// 255 where the file has none). nullopt with `error` on a damaged file or one
// above `limits`.
std::optional<Picture> decodePng(std::span<const std::uint8_t> data, std::string& error,
                                 const PictureLimits& limits = {});

// Encodes a picture as an 8-bit RGBA PNG.
std::optional<Bytes> encodePng(const Picture& picture, std::string& error);

}  // namespace velm
