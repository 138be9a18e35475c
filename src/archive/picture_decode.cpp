// Decoding of compressed pictures: LZ, then run-length, then delta.
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "archive/archive_format.h"
#include "archive/picture_codec.h"

namespace velm {

namespace {

// Copies a match of `n` bytes from `d` bytes back; overlapping copies repeat
// the recent bytes, exactly as a byte-by-byte copy would.
inline void copyMatch(std::uint8_t* dst, std::size_t d, std::size_t n) {
  const std::uint8_t* src = dst - d;
  if (d >= n) {
    std::memcpy(dst, src, n);
  } else if (d == 1) {
    std::memset(dst, src[0], n);
  } else if (d >= 8) {
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) std::memcpy(dst + k, src + k, 8);
    for (; k < n; ++k) dst[k] = src[k];
  } else {
    // Short period: copy one period, then keep doubling the copied span.
    std::memcpy(dst, src, d);
    std::size_t done = d;
    while (done < n) {
      const std::size_t step = std::min(done, n - done);
      std::memcpy(dst + done, dst, step);
      done += step;
    }
  }
}

}  // namespace

std::optional<PictureHeader> parsePictureHeader(std::span<const std::uint8_t> entry) {
  if (entry.size() < kPictureHeaderSize) return std::nullopt;
  PictureHeader h;
  h.flags = entry[2];
  h.bytes_per_pixel = entry[3];
  h.compressed_size = loadU32(entry.data() + 4);
  h.lz_size = loadU32(entry.data() + 8);
  h.width = loadU16(entry.data() + 12);
  h.height = loadU16(entry.data() + 14);
  return h;
}

namespace {

// The fast path of the LZ stage decodes a token without checking lengths
// when this much input and output remain: the longest token reads 41 input
// bytes after its control byte (a literal run, copied 48 at a time) and
// writes 4096 output bytes (a match, copied 16 at a time).
constexpr std::size_t kFastInput = 64;
constexpr std::size_t kFastOutput = 4096 + 32;

// Copies a match inside the fast path: `n` bytes from `d` bytes back, in
// wide chunks that may write up to 15 bytes past the match (the caller
// guarantees the room; later tokens overwrite them). Each chunk reads only
// bytes already written, so overlapping matches repeat as byte copies do.
inline void copyMatchWide(std::uint8_t* dst, std::size_t d, std::size_t n) {
  const std::uint8_t* src = dst - d;
  if (d >= 16) {
    for (std::size_t k = 0; k < n; k += 16) std::memcpy(dst + k, src + k, 16);
  } else if (d >= 8) {
    for (std::size_t k = 0; k < n; k += 8) std::memcpy(dst + k, src + k, 8);
  } else if (d >= 4 && n <= 4) {
    std::memcpy(dst, src, 4);
  } else {
    copyMatch(dst, d, n);
  }
}

}  // namespace

bool lzDecode(std::span<const std::uint8_t> input, std::uint8_t* out, std::size_t out_size) {
  const std::uint8_t* in = input.data();
  const std::size_t in_size = input.size();
  // Positions below these ends leave room for any token of the fast path.
  const std::size_t in_fast_end = in_size > kFastInput ? in_size - kFastInput : 0;
  const std::size_t out_fast_end = out_size > kFastOutput ? out_size - kFastOutput : 0;
  std::size_t i = 0;
  std::size_t o = 0;
  unsigned control = 0;
  int bits = 0;
  while (o < out_size) {
    if (bits == 0) {
      if (i >= in_size) return true;
      control = in[i++];
      bits = 8;
    }
    --bits;
    const bool token = (control & 0x80) != 0;
    control <<= 1;
    if (i < in_fast_end && o < out_fast_end) {
      if (!token) {
        out[o++] = in[i++];
        continue;
      }
      const unsigned e = in[i++];
      std::size_t d;
      std::size_t n;
      if (e < 0x80) {
        if ((e & 3) == 3) {
          std::memcpy(out + o, in + i, 16);
          std::memcpy(out + o + 16, in + i + 16, 16);
          std::memcpy(out + o + 32, in + i + 32, 16);
          const std::size_t run = (e >> 2) + 9;
          i += run;
          o += run;
          continue;
        }
        d = (e >> 2) + 1;
        n = (e & 3) + 2;
      } else if ((e & 0x40) == 0) {
        const unsigned f = in[i++];
        d = (e & 0x3F) * 16 + (f >> 4) + 1;
        n = (f & 0x0F) + 3;
      } else {
        const unsigned f = in[i];
        const unsigned g = in[i + 1];
        i += 2;
        d = (e & 0x3F) * 256 + f + 1;
        n = g == 0xFF ? 4096 : g == 0xFE ? 1024 : g == 0xFD ? 256 : g + 3;
      }
      if (d > o) return true;  // would reach before the start of the output
      copyMatchWide(out + o, d, n);
      o += n;
      continue;
    }
    // Near the ends of input or output: every length is checked.
    if (i >= in_size) return true;
    if (!token) {
      out[o++] = in[i++];
      continue;
    }
    const unsigned e = in[i++];
    std::size_t d;
    std::size_t n;
    if (e < 0x80) {
      if ((e & 3) == 3) {
        const std::size_t run = std::min<std::size_t>((e >> 2) + 9, out_size - o);
        if (run > in_size - i) return true;
        std::memcpy(out + o, in + i, run);
        i += run;
        o += run;
        continue;
      }
      d = (e >> 2) + 1;
      n = (e & 3) + 2;
    } else if ((e & 0x40) == 0) {
      if (i >= in_size) return true;
      const unsigned f = in[i++];
      d = (e & 0x3F) * 16 + (f >> 4) + 1;
      n = (f & 0x0F) + 3;
    } else {
      if (in_size - i < 2) return true;
      const unsigned f = in[i];
      const unsigned g = in[i + 1];
      i += 2;
      d = (e & 0x3F) * 256 + f + 1;
      n = g == 0xFF ? 4096 : g == 0xFE ? 1024 : g == 0xFD ? 256 : g + 3;
    }
    if (d > o) return true;
    n = std::min(n, out_size - o);
    copyMatch(out + o, d, n);
    o += n;
  }
  return false;
}

bool runLengthDecode(std::span<const std::uint8_t> input, std::uint8_t* out, std::size_t out_size) {
  const std::uint8_t* in = input.data();
  const std::size_t in_size = input.size();
  std::size_t s = 0;
  std::size_t o = 0;
  while (o < out_size) {
    if (s >= in_size) return true;
    const unsigned f = in[s++];
    if (f < 0x80) {
      const std::size_t run = std::min<std::size_t>((f & 0x7F) + 1, out_size - o);
      if (run > in_size - s) return true;
      std::memcpy(out + o, in + s, run);
      s += run;
      o += run;
      continue;
    }
    if (s >= in_size) return true;
    const std::size_t u = ((f >> 5) & 3) + 1;
    std::size_t c = ((f & 0x1F) * 256 + in[s++]) + 1;
    if (o + c * u > out_size) c = (out_size - o) / u;
    if (u > in_size - s) return true;
    const std::uint8_t* unit = in + s;
    s += u;
    if (c == 0) continue;
    if (u == 1) {
      std::memset(out + o, unit[0], c);
    } else {
      std::memcpy(out + o, unit, u);
      copyMatch(out + o + u, u, (c - 1) * u);
    }
    o += c * u;
  }
  return false;
}

void deltaDecode(std::uint8_t* data, std::size_t size) {
  // Each byte lane of a pixel is a running sum. Sixteen bytes (four pixels)
  // at a time: a prefix sum over the four 32-bit words of a vector, bytes
  // added without carries, plus the last pixel of the previous vector.
  std::size_t k = 0;
#if defined(__SSE2__)
  __m128i last = _mm_setzero_si128();
  for (; k + 16 <= size; k += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + k));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
    x = _mm_add_epi8(x, _mm_shuffle_epi32(last, 0xFF));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(data + k), x);
    last = x;
  }
#endif
  for (k = std::max<std::size_t>(k, 4); k < size; ++k) {
    data[k] = static_cast<std::uint8_t>(data[k] + data[k - 4]);
  }
}

std::string pictureSizeRefusal(std::uint64_t width, std::uint64_t height,
                               const PictureLimits& limits) {
  const std::uint64_t bytes = width * height * 4;
  if (width <= static_cast<std::uint64_t>(limits.max_side) &&
      height <= static_cast<std::uint64_t>(limits.max_side) && bytes <= limits.max_pixel_bytes) {
    return "";
  }
  return "picture of " + std::to_string(width) + "x" + std::to_string(height) + " (" +
         std::to_string(bytes) + " bytes decoded) refused: the limits are " +
         std::to_string(limits.max_side) + " pixels a side and " +
         std::to_string(limits.max_pixel_bytes) + " bytes, the picture store's budget";
}

std::optional<Picture> decodePicture(std::span<const std::uint8_t> entry, std::string& error,
                                     const PictureLimits& limits) {
  auto header = parsePictureHeader(entry);
  if (!header) {
    error = "picture shorter than its 16-byte header";
    return std::nullopt;
  }
  const PictureHeader& h = *header;
  if (h.bytes_per_pixel != 4) {
    error =
        "picture with " + std::to_string(h.bytes_per_pixel) + " bytes per pixel (only 4 is shown)";
    return std::nullopt;
  }
  if (h.width == 0 || h.height == 0) {
    error = "picture of zero size";
    return std::nullopt;
  }
  const std::uint64_t pixel_bytes = std::uint64_t{h.width} * h.height * 4;
  if (std::string why = pictureSizeRefusal(h.width, h.height, limits); !why.empty()) {
    error = why;
    return std::nullopt;
  }
  if (h.compressed_size > entry.size() - kPictureHeaderSize) {
    error = "compressed length " + std::to_string(h.compressed_size) +
            " larger than the data of the entry";
    return std::nullopt;
  }
  const auto data = entry.subspan(kPictureHeaderSize, h.compressed_size);
  const bool run_length = (h.flags & kPictureRunLengthFlag) != 0;
  const std::uint64_t lz_size = run_length ? h.lz_size : pixel_bytes;
  // Neither stage can expand more than these bounds; a header claiming more
  // is lying, and is refused before anything is allocated.
  const std::uint64_t lz_bound = std::uint64_t{h.compressed_size} * 1366 + 4096;
  if (lz_size > lz_bound || (run_length && lz_size > pixel_bytes * 3 + 8)) {
    error = "LZ output length " + std::to_string(lz_size) + " impossible for the data";
    return std::nullopt;
  }
  Picture picture;
  picture.width = h.width;
  picture.height = h.height;
  picture.pixels.resize(static_cast<std::size_t>(pixel_bytes));
  if (run_length) {
    Bytes lz(static_cast<std::size_t>(lz_size));
    if (lzDecode(data, lz.data(), lz.size())) {
      error = "LZ data damaged";
      return std::nullopt;
    }
    if (runLengthDecode(lz, picture.pixels.data(), picture.pixels.size())) {
      error = "run-length data damaged";
      return std::nullopt;
    }
  } else if (lzDecode(data, picture.pixels.data(), picture.pixels.size())) {
    error = "LZ data damaged";
    return std::nullopt;
  }
  if (h.flags & kPictureDeltaFlag) deltaDecode(picture.pixels.data(), picture.pixels.size());
  return picture;
}

}  // namespace velm
