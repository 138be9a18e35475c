// Encoding of compressed pictures: optional delta and run-length passes, then
// an LZ coder with hash chains over the full 16384-byte window. Every
// combination of the passes is tried and the smallest result is kept.
#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/archive_format.h"
#include "archive/picture_codec.h"

namespace velm {

namespace {

constexpr std::size_t kWindow = 16384;
constexpr std::size_t kMaxMatch = 4096;
constexpr int kHashBits = 16;
constexpr std::size_t kChainMask = 32767;  // prev[] holds two windows
constexpr int kMaxChain = 16;
constexpr std::size_t kGoodEnough = 256;  // stop searching at a match this long

inline std::uint32_t hash3(const std::uint8_t* p) {
  const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
  return (v * 2654435761u) >> (32 - kHashBits);
}
inline std::uint32_t hash2(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

// The longest length one long-match token can carry of `len` bytes.
inline std::size_t longTokenLength(std::size_t len) {
  if (len >= 4096) return 4096;
  if (len >= 1024) return 1024;
  if (len >= 256) return 256;
  return std::min<std::size_t>(len, 255);
}

struct Token {
  std::size_t length = 0;  // bytes of output the token makes (0: none)
  std::size_t distance = 0;
  int bytes = 0;  // token bytes after the control bit
  int gain = 0;   // bits saved against literals
};

// The best single token for a match of `len` bytes at distance `d`.
inline Token bestToken(std::size_t len, std::size_t d) {
  Token best;
  auto consider = [&](std::size_t n, int bytes) {
    const int gain = static_cast<int>(9 * n) - (1 + 8 * bytes);
    if (gain > best.gain) best = {n, d, bytes, gain};
  };
  if (d <= 32 && len >= 2) consider(std::min<std::size_t>(len, 4), 1);
  if (len >= 3) {
    if (d <= 1024) consider(std::min<std::size_t>(len, 18), 2);
    consider(longTokenLength(len), 3);
  }
  return best;
}

class LzWriter {
 public:
  explicit LzWriter(std::size_t reserve) { out_.reserve(reserve); }
  void literal(std::uint8_t b) {
    bit(false);
    out_.push_back(b);
  }
  void literalRun(const std::uint8_t* p, std::size_t n) {  // 9 ... 40
    bit(true);
    out_.push_back(static_cast<std::uint8_t>(((n - 9) << 2) | 3));
    out_.insert(out_.end(), p, p + n);
  }
  void match(const Token& t) {
    bit(true);
    const std::size_t d = t.distance - 1;
    if (t.bytes == 1) {
      out_.push_back(static_cast<std::uint8_t>((d << 2) | (t.length - 2)));
    } else if (t.bytes == 2) {
      out_.push_back(static_cast<std::uint8_t>(0x80 | (d >> 4)));
      out_.push_back(static_cast<std::uint8_t>(((d & 15) << 4) | (t.length - 3)));
    } else {
      std::uint8_t g;
      switch (t.length) {
        case 4096:
          g = 0xFF;
          break;
        case 1024:
          g = 0xFE;
          break;
        case 256:
          g = 0xFD;
          break;
        default:
          g = static_cast<std::uint8_t>(t.length - 3);
      }
      out_.push_back(static_cast<std::uint8_t>(0xC0 | (d >> 8)));
      out_.push_back(static_cast<std::uint8_t>(d & 0xFF));
      out_.push_back(g);
    }
  }
  void literals(const std::uint8_t* p, std::size_t n) {
    while (n >= 9) {
      const std::size_t run = std::min<std::size_t>(n, 40);
      literalRun(p, run);
      p += run;
      n -= run;
    }
    for (std::size_t k = 0; k < n; ++k) literal(p[k]);
  }
  Bytes take() { return std::move(out_); }

 private:
  void bit(bool one) {
    if (bits_ == 0) {
      control_at_ = out_.size();
      out_.push_back(0);
      bits_ = 8;
    }
    --bits_;
    if (one) out_[control_at_] |= static_cast<std::uint8_t>(1u << bits_);
  }
  Bytes out_;
  std::size_t control_at_ = 0;
  int bits_ = 0;
};

class MatchFinder {
 public:
  explicit MatchFinder(std::span<const std::uint8_t> in)
      : in_(in),
        head3_(std::size_t{1} << kHashBits, -1),
        head2_(65536, -1),
        prev_(kChainMask + 1, -1) {}

  void insert(std::size_t p) {
    if (p + 3 <= in_.size()) {
      const std::uint32_t h = hash3(in_.data() + p);
      prev_[p & kChainMask] = head3_[h];
      head3_[h] = static_cast<std::int32_t>(p);
    }
    if (p + 2 <= in_.size()) head2_[hash2(in_.data() + p)] = static_cast<std::int32_t>(p);
  }

  // The most profitable token at p among the candidates (gain 0: none).
  Token find(std::size_t p) const {
    Token best;
    const std::size_t avail = in_.size() - p;
    if (avail < 2) return best;
    const std::uint8_t* cur = in_.data() + p;
    const std::size_t max_len = std::min(avail, kMaxMatch);
    if (avail >= 3) {
      std::int32_t cand = head3_[hash3(cur)];
      std::size_t best_len = 0;
      for (int depth = 0; cand >= 0 && depth < kMaxChain; ++depth) {
        const std::size_t d = p - static_cast<std::size_t>(cand);
        if (d > kWindow) break;
        const std::uint8_t* ref = in_.data() + cand;
        if (ref[best_len] == cur[best_len] && ref[0] == cur[0] && ref[1] == cur[1]) {
          std::size_t len = 0;
          while (len + 8 <= max_len) {
            std::uint64_t a, b;
            std::memcpy(&a, ref + len, 8);
            std::memcpy(&b, cur + len, 8);
            if (a != b) {
              len += static_cast<std::size_t>(__builtin_ctzll(a ^ b) >> 3);
              goto done;
            }
            len += 8;
          }
          while (len < max_len && ref[len] == cur[len]) ++len;
        done:
          if (len >= 3) {
            const Token t = bestToken(len, d);
            if (t.gain > best.gain || (t.gain == best.gain && t.distance < best.distance)) best = t;
            if (len > best_len) best_len = len;
            if (len >= kGoodEnough || len == max_len) break;
          }
        }
        const std::int32_t next = prev_[static_cast<std::size_t>(cand) & kChainMask];
        if (next >= cand) break;  // an entry overwritten by a newer position
        cand = next;
      }
    }
    const std::int32_t c2 = head2_[hash2(cur)];
    if (c2 >= 0 && p - static_cast<std::size_t>(c2) <= 32) {
      const std::uint8_t* ref = in_.data() + c2;
      std::size_t len = 0;
      while (len < std::min<std::size_t>(max_len, 4) && ref[len] == cur[len]) ++len;
      const Token t = bestToken(len, p - static_cast<std::size_t>(c2));
      if (t.gain > best.gain) best = t;
    }
    return best;
  }

 private:
  std::span<const std::uint8_t> in_;
  std::vector<std::int32_t> head3_;
  std::vector<std::int32_t> head2_;
  std::vector<std::int32_t> prev_;
};

}  // namespace

Bytes lzEncode(std::span<const std::uint8_t> in) {
  LzWriter writer(in.size() + in.size() / 8 + 16);
  MatchFinder finder(in);
  std::size_t p = 0;
  std::size_t literal_start = 0;
  Token next = in.empty() ? Token{} : finder.find(0);
  while (p < in.size()) {
    Token t = next;
    finder.insert(p);
    if (t.gain <= 0) {
      ++p;
      if (p < in.size()) next = finder.find(p);
      continue;
    }
    // One step of lazy matching: a clearly better match one byte later wins.
    if (t.length < 64 && p + 1 < in.size()) {
      const Token later = finder.find(p + 1);
      if (later.gain > t.gain + 9) {
        next = later;
        ++p;
        continue;
      }
    }
    writer.literals(in.data() + literal_start, p - literal_start);
    writer.match(t);
    const std::size_t end = p + t.length;
    if (t.length <= 32) {
      for (std::size_t k = p + 1; k < end; ++k) finder.insert(k);
    } else {
      // Long matches: keep the first and last positions findable.
      for (std::size_t k = p + 1; k < p + 8; ++k) finder.insert(k);
      for (std::size_t k = end - 16; k < end; ++k) finder.insert(k);
    }
    p = end;
    literal_start = p;
    if (p < in.size()) next = finder.find(p);
  }
  writer.literals(in.data() + literal_start, p - literal_start);
  return writer.take();
}

Bytes runLengthEncode(std::span<const std::uint8_t> in) {
  Bytes out;
  out.reserve(in.size() + in.size() / 64 + 16);
  const std::uint8_t* d = in.data();
  const std::size_t n = in.size();
  std::size_t s = 0;
  std::size_t literal_start = 0;
  auto flush = [&](std::size_t end) {
    while (literal_start < end) {
      const std::size_t run = std::min<std::size_t>(end - literal_start, 128);
      out.push_back(static_cast<std::uint8_t>(run - 1));
      out.insert(out.end(), d + literal_start, d + literal_start + run);
      literal_start += run;
    }
  };
  while (s < n) {
    // The unit size whose repetition saves the most bytes here.
    std::size_t best_u = 0;
    std::size_t best_count = 0;
    long best_gain = 0;
    for (std::size_t u = 1; u <= 4 && s + 2 * u <= n; ++u) {
      std::size_t k = s + u;
      const std::size_t limit = std::min(n, s + 8192 * u);
      while (k < limit && d[k] == d[k - u]) ++k;
      const std::size_t count = (k - s) / u;
      const long gain = static_cast<long>(count * u) - static_cast<long>(2 + u);
      if (count >= 2 && gain > best_gain) {
        best_gain = gain;
        best_u = u;
        best_count = count;
      }
    }
    if (best_gain < 2) {
      ++s;
      continue;
    }
    flush(s);
    const std::size_t c = best_count - 1;
    out.push_back(static_cast<std::uint8_t>(0x80 | ((best_u - 1) << 5) | (c >> 8)));
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.insert(out.end(), d + s, d + s + best_u);
    s += best_count * best_u;
    literal_start = s;
  }
  flush(n);
  return out;
}

void deltaEncode(std::uint8_t* data, std::size_t size) {
  for (std::size_t k = size; k-- > 4;) data[k] = static_cast<std::uint8_t>(data[k] - data[k - 4]);
}

std::optional<Bytes> encodePicture(const Picture& picture, std::string& error,
                                   const PictureEncodeOptions& options) {
  if (picture.width <= 0 || picture.height <= 0 || picture.width > 0xFFFF ||
      picture.height > 0xFFFF) {
    error = "picture size " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
            " cannot be stored (1 to 65535 per side)";
    return std::nullopt;
  }
  const std::uint64_t pixel_bytes = std::uint64_t(picture.width) * picture.height * 4;
  if (picture.pixels.size() != pixel_bytes) {
    error = "pixel data is not width x height x 4 bytes";
    return std::nullopt;
  }
  if (pixel_bytes > PictureLimits{}.max_pixel_bytes) {
    error = "picture too large for the decoder's limit";
    return std::nullopt;
  }
  std::vector<int> tries;
  if (options.flags < 0) {
    tries = {0, kPictureDeltaFlag, kPictureRunLengthFlag,
             kPictureDeltaFlag | kPictureRunLengthFlag};
  } else {
    tries = {options.flags & (kPictureDeltaFlag | kPictureRunLengthFlag)};
  }
  Bytes delta;
  std::optional<Bytes> best;
  for (int flags : tries) {
    std::span<const std::uint8_t> stage = picture.pixels;
    if (flags & kPictureDeltaFlag) {
      if (delta.empty()) {
        delta = picture.pixels;
        deltaEncode(delta.data(), delta.size());
      }
      stage = delta;
    }
    Bytes run_length;
    if (flags & kPictureRunLengthFlag) {
      run_length = runLengthEncode(stage);
      // In automatic mode a run-length pass that removes less than a tenth
      // of the bytes is not worth an LZ pass of its own: the LZ stage finds
      // the same runs, and the pass only adds its token bytes.
      if (options.flags < 0 && run_length.size() * 10 > stage.size() * 9) continue;
      stage = run_length;
    }
    const std::uint64_t lz_size = stage.size();
    Bytes lz = lzEncode(stage);
    if (lz.size() > 0xFFFFFFFFull || lz_size > 0xFFFFFFFFull) continue;
    if (best && lz.size() + kPictureHeaderSize >= best->size()) continue;
    Bytes entry(kPictureHeaderSize + lz.size());
    entry[0] = kPictureTag[0];
    entry[1] = kPictureTag[1];
    entry[2] = static_cast<std::uint8_t>(flags);
    entry[3] = 4;
    storeU32(entry.data() + 4, static_cast<std::uint32_t>(lz.size()));
    storeU32(entry.data() + 8,
             (flags & kPictureRunLengthFlag) ? static_cast<std::uint32_t>(lz_size) : 0);
    storeU16(entry.data() + 12, static_cast<std::uint16_t>(picture.width));
    storeU16(entry.data() + 14, static_cast<std::uint16_t>(picture.height));
    std::memcpy(entry.data() + kPictureHeaderSize, lz.data(), lz.size());
    best = std::move(entry);
  }
  if (!best) error = "compressed picture would be 4 GiB or larger";
  return best;
}

}  // namespace velm
