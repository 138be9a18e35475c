// Encoding of compressed pictures: optional delta and run-length passes, then
// an LZ coder over the full 16384-byte window with lazy matching, its matches
// found by hash chains (fast) or binary trees (thorough). The combinations of
// passes are tried (whole for small pictures, on samples for large ones) and
// the smallest is kept.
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
// Lazy matching looks one byte ahead for tokens shorter than this, and
// takes the later token when it gains this many bits more.
constexpr std::size_t kLazyLength = 64;
constexpr int kLazyMargin = 9;
// Matches up to this length insert every position they cover.
constexpr std::size_t kInsertAll = 64;

inline std::uint32_t hash3(const std::uint8_t* p) {
  const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
  return v * 2654435761u;  // the caller keeps the top bits
}
inline std::uint32_t hash2(const std::uint8_t* p) {
  const std::uint32_t v = p[0] | (p[1] << 8);
  return (v + 0x9E37u) * 2246822519u;
}

inline std::uint32_t load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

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

// A binary-tree match finder (one tree per 3-byte hash, ordered by the bytes
// that follow each position, newest position at the root) over the last
// 16384 positions. Walking down the tree from the root meets the candidates
// in order of growing common length, so the longest match is found in a few
// steps even where thousands of earlier positions share their first bytes.
// Positions are stored plus kBase so that 0 (empty) always lies out of reach.
class TreeFinder {
 public:
  struct Match {
    std::uint32_t length;
    std::uint32_t distance;
  };
  static constexpr int kMaxMatches = 40;

  explicit TreeFinder(std::span<const std::uint8_t> in) : in_(in) {
    // Tables sized to the input: small inputs stay cheap to set up.
    int bits = 10;
    while (bits < kHashBits && (std::size_t{1} << bits) < in.size()) ++bits;
    hash_shift_ = 32 - bits;
    head3_.assign(std::size_t{1} << bits, 0);
    head2_.assign(std::size_t{1} << bits, 0);
    std::size_t cyclic = 1024;
    while (cyclic < kCyclic && cyclic < in.size()) cyclic *= 2;
    cyclic_mask_ = cyclic - 1;
    son_.assign(2 * cyclic, 0);
  }

  // Finds the matches at position p (which must be the next position not yet
  // seen) and inserts p. Writes pairs of growing length into `out` and
  // returns their count; the distance of each is the smallest met for its
  // length. With `out` null, only inserts p.
  // The most profitable token at p (when `search`), then p is inserted.
  Token next(std::size_t p, bool search) {
    Match found[kMaxMatches];
    const int count = matches(p, search ? found : nullptr);
    Token best;
    for (int k = 0; k < count; ++k) {
      const Token t = bestToken(found[k].length, found[k].distance);
      if (t.gain > best.gain) best = t;
    }
    return best;
  }

  int matches(std::size_t p, Match* out) {
    const std::size_t avail = in_.size() - p;
    int count = 0;
    const std::uint8_t* cur = in_.data() + p;
    const std::uint32_t pos = static_cast<std::uint32_t>(p + kBase);
    if (avail >= 2) {
      const std::uint32_t h2 = hash2(cur) >> hash_shift_;
      const std::uint32_t c2 = head2_[h2];
      head2_[h2] = pos;
      if (out && c2 != 0 && pos - c2 <= 32) {
        const std::uint8_t* ref = in_.data() + (c2 - kBase);
        if (ref[0] == cur[0] && ref[1] == cur[1]) out[count++] = {2, pos - c2};
      }
    }
    if (avail < 3) return count;
    const std::uint32_t limit = static_cast<std::uint32_t>(std::min(avail, kMaxMatch));
    const std::uint32_t h3 = hash3(cur) >> hash_shift_;
    std::uint32_t cand = head3_[h3];
    head3_[h3] = pos;
    std::uint32_t* left = &son_[2 * (p & cyclic_mask_)];  // subtree of smaller suffixes
    std::uint32_t* right = left + 1;                      // subtree of larger suffixes
    std::uint32_t len_left = 0, len_right = 0;
    std::uint32_t best = count > 0 ? 2 : 1;
    for (int depth = 0;; ++depth) {
      const std::uint32_t d = pos - cand;
      if (cand == 0 || d > kWindow || depth >= kCutDepth) {
        *left = *right = 0;
        return count;
      }
      std::uint32_t* pair = &son_[2 * ((cand - kBase) & cyclic_mask_)];
      const std::uint8_t* ref = cur - d;
      std::uint32_t len = std::min(len_left, len_right);
      if (ref[len] == cur[len]) {
        len = len + 1 + commonLength(ref + len + 1, cur + len + 1, limit - len - 1);
        if (len > best) {
          best = len;
          if (out && count < kMaxMatches) out[count++] = {len, d};
          if (len == limit) {
            // The candidate is replaced by p: p takes over its subtrees.
            *left = pair[0];
            *right = pair[1];
            return count;
          }
        }
      }
      if (ref[len] < cur[len]) {
        *left = cand;
        left = pair + 1;
        cand = *left;
        len_left = len;
      } else {
        *right = cand;
        right = pair;
        cand = *right;
        len_right = len;
      }
    }
  }

 private:
  static constexpr std::uint32_t kBase = 1u << 16;
  static constexpr std::size_t kCyclic = 32768;
  static constexpr int kCutDepth = 48;

  // Bytes equal from the start, at most `limit` (which may be 0).
  static std::uint32_t commonLength(const std::uint8_t* a, const std::uint8_t* b,
                                    std::uint32_t limit) {
    std::uint32_t len = 0;
    while (len + 8 <= limit) {
      std::uint64_t x, y;
      std::memcpy(&x, a + len, 8);
      std::memcpy(&y, b + len, 8);
      if (x != y) return len + static_cast<std::uint32_t>(__builtin_ctzll(x ^ y) >> 3);
      len += 8;
    }
    while (len < limit && a[len] == b[len]) ++len;
    return len;
  }

  std::span<const std::uint8_t> in_;
  int hash_shift_ = 0;
  std::size_t cyclic_mask_ = 0;
  std::vector<std::uint32_t> head3_;
  std::vector<std::uint32_t> head2_;
  std::vector<std::uint32_t> son_;
};

class ChainFinder {
 public:
  explicit ChainFinder(std::span<const std::uint8_t> in) : in_(in) {
    // Tables sized to the input: small inputs stay cheap to set up.
    int bits = 10;
    while (bits < kHashBits && (std::size_t{1} << bits) < in.size()) ++bits;
    hash_shift_ = 32 - bits;
    head3_.assign(std::size_t{1} << bits, -1);
    head2_.assign(std::size_t{1} << bits, -1);
    std::size_t chain = 1024;
    while (chain < kChainSize && chain < in.size()) chain *= 2;
    chain_mask_ = chain - 1;
    prev_.assign(chain, -1);
  }

  // The most profitable token at p (when `search`), then p is inserted.
  Token next(std::size_t p, bool search) {
    const Token t = search ? find(p) : Token{};
    insert(p);
    return t;
  }

  void insert(std::size_t p) {
    if (p + 3 <= in_.size()) {
      const std::uint32_t h = hash3(in_.data() + p) >> hash_shift_;
      prev_[p & chain_mask_] = head3_[h];
      head3_[h] = static_cast<std::int32_t>(p);
    }
    if (p + 2 <= in_.size()) {
      head2_[hash2(in_.data() + p) >> hash_shift_] = static_cast<std::int32_t>(p);
    }
  }

  // The most profitable token at p among the candidates (gain 0: none).
  Token find(std::size_t p) const {
    Token best;
    const std::size_t avail = in_.size() - p;
    if (avail < 2) return best;
    const std::uint8_t* cur = in_.data() + p;
    const std::size_t max_len = std::min(avail, kMaxMatch);
    if (avail >= 3) {
      std::int32_t cand = head3_[hash3(cur) >> hash_shift_];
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
        const std::int32_t older = prev_[static_cast<std::size_t>(cand) & chain_mask_];
        if (older >= cand) break;  // an entry overwritten by a newer position
        cand = older;
      }
    }
    const std::int32_t c2 = head2_[hash2(cur) >> hash_shift_];
    if (c2 >= 0 && p - static_cast<std::size_t>(c2) <= 32) {
      const std::uint8_t* ref = in_.data() + c2;
      if (ref[0] != cur[0] || ref[1] != cur[1]) return best;
      std::size_t len = 0;
      while (len < std::min<std::size_t>(max_len, 4) && ref[len] == cur[len]) ++len;
      const Token t = bestToken(len, p - static_cast<std::size_t>(c2));
      if (t.gain > best.gain) best = t;
    }
    return best;
  }

 private:
  static constexpr std::size_t kChainSize = 32768;  // two windows
  static constexpr int kMaxChain = 16;
  static constexpr std::size_t kGoodEnough = 256;  // stop searching at a match this long

  std::span<const std::uint8_t> in_;
  int hash_shift_ = 0;
  std::size_t chain_mask_ = 0;
  std::vector<std::int32_t> head3_;
  std::vector<std::int32_t> head2_;
  std::vector<std::int32_t> prev_;
};

}  // namespace

namespace {

template <class Finder>
Bytes lzParse(std::span<const std::uint8_t> in) {
  LzWriter writer(in.size() + in.size() / 8 + 16);
  Finder finder(in);
  const std::size_t n = in.size();
  std::size_t p = 0;
  std::size_t literal_start = 0;
  Token cur = n == 0 ? Token{} : finder.next(0, true);
  while (p < n) {
    if (cur.gain <= 0) {
      ++p;
      if (p < n) cur = finder.next(p, true);
      continue;
    }
    // Lazy matching: a literal here and a clearly better token one byte
    // later wins.
    if (p + 1 < n) {
      const Token later = finder.next(p + 1, cur.length < kLazyLength);
      if (later.gain > cur.gain + kLazyMargin) {
        cur = later;
        ++p;
        continue;
      }
    }
    writer.literals(in.data() + literal_start, p - literal_start);
    writer.match(cur);
    const std::size_t end = p + cur.length;
    if (cur.length <= kInsertAll) {
      for (std::size_t k = p + 2; k < end; ++k) finder.next(k, false);
    } else {
      // Long matches: only the last positions are made findable.
      for (std::size_t k = end - 16; k < end; ++k) finder.next(k, false);
    }
    p = end;
    literal_start = p;
    if (p < n) cur = finder.next(p, true);
  }
  writer.literals(in.data() + literal_start, p - literal_start);
  return writer.take();
}

}  // namespace

Bytes lzEncode(std::span<const std::uint8_t> in, LzEffort effort) {
  return effort == LzEffort::kThorough ? lzParse<TreeFinder>(in) : lzParse<ChainFinder>(in);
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
    // A run pays only when it covers at least 8 bytes (its two token bytes
    // and unit, plus 2), so its first four bytes repeat one unit later: most
    // positions of busy data are passed over on that check alone.
    if (s + 12 <= n) {
      const std::uint32_t head = load32(d + s);
      if (load32(d + s + 1) != head && load32(d + s + 2) != head && load32(d + s + 3) != head &&
          load32(d + s + 4) != head) {
        ++s;
        continue;
      }
    }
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

namespace {

// Pictures up to this many bytes try every combination of passes whole.
constexpr std::uint64_t kWholeTrialLimit = 256 * 1024;
// Slices of the LZ input the pass choice codes: count and bytes each.
constexpr std::size_t kSampleSlices = 4;
constexpr std::size_t kSampleBytes = 32 * 1024;
// Pictures whose sampled size is below this share of their pixel bytes are
// coded with the thorough match finder.
constexpr double kThoroughBelowRatio = 0.25;

// The size the fast LZ coder reaches on slices spread over `stage`, as a
// share of their length.
double sampledLzRatio(std::span<const std::uint8_t> stage) {
  if (stage.size() <= kSampleSlices * kSampleBytes) {
    return static_cast<double>(lzEncode(stage, LzEffort::kFast).size()) /
           static_cast<double>(stage.size());
  }
  const std::size_t step = (stage.size() - kSampleBytes) / (kSampleSlices - 1);
  std::size_t coded = 0;
  for (std::size_t k = 0; k < kSampleSlices; ++k) {
    coded += lzEncode(stage.subspan(k * step, kSampleBytes), LzEffort::kFast).size();
  }
  return static_cast<double>(coded) / static_cast<double>(kSampleSlices * kSampleBytes);
}

}  // namespace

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
  const bool automatic = options.flags < 0;
  std::vector<int> tries;
  if (automatic) {
    tries = {0, kPictureDeltaFlag, kPictureRunLengthFlag,
             kPictureDeltaFlag | kPictureRunLengthFlag};
  } else {
    tries = {options.flags & (kPictureDeltaFlag | kPictureRunLengthFlag)};
  }
  // The input of the LZ stage for each combination of passes; empty when the
  // combination is not worth trying.
  Bytes delta;
  std::vector<Bytes> run_lengths(tries.size());
  std::vector<std::span<const std::uint8_t>> stages;
  for (std::size_t k = 0; k < tries.size(); ++k) {
    const int flags = tries[k];
    std::span<const std::uint8_t> stage = picture.pixels;
    if (flags & kPictureDeltaFlag) {
      if (delta.empty()) {
        delta = picture.pixels;
        deltaEncode(delta.data(), delta.size());
      }
      stage = delta;
    }
    if (flags & kPictureRunLengthFlag) {
      run_lengths[k] = runLengthEncode(stage);
      // In automatic mode a run-length pass that removes less than a tenth
      // of the bytes is not worth an LZ pass of its own: the LZ stage finds
      // the same runs, and the pass only adds its token bytes.
      if (automatic && run_lengths[k].size() * 10 > stage.size() * 9)
        stage = {};
      else
        stage = run_lengths[k];
    }
    stages.push_back(stage);
  }
  // Large pictures in automatic mode: the combinations are compared on
  // samples of their LZ input (the fast coder on a few slices spread over
  // it), and only the best is coded whole. Data that compresses well gets
  // the thorough coder, whose longer matches pay there.
  LzEffort effort = LzEffort::kThorough;
  if (automatic && pixel_bytes > kWholeTrialLimit) {
    std::size_t chosen = 0;
    double chosen_ratio = 2.0;
    for (std::size_t k = 0; k < stages.size(); ++k) {
      if (stages[k].empty()) continue;
      const double ratio = sampledLzRatio(stages[k]) * static_cast<double>(stages[k].size()) /
                           static_cast<double>(pixel_bytes);
      if (ratio < chosen_ratio) {
        chosen_ratio = ratio;
        chosen = k;
      }
    }
    // `stages` may point into `run_lengths`, which stays as it is.
    tries = {tries[chosen]};
    stages = {stages[chosen]};
    if (chosen_ratio > kThoroughBelowRatio) effort = LzEffort::kFast;
  }
  std::optional<Bytes> best;
  for (std::size_t k = 0; k < tries.size(); ++k) {
    const int flags = tries[k];
    const std::span<const std::uint8_t> stage = stages[k];
    if (stage.empty() && (flags & kPictureRunLengthFlag) && automatic) continue;
    const std::uint64_t lz_size = stage.size();
    Bytes lz = lzEncode(stage, effort);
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
    if (!lz.empty()) std::memcpy(entry.data() + kPictureHeaderSize, lz.data(), lz.size());
    best = std::move(entry);
  }
  if (!best) error = "compressed picture would be 4 GiB or larger";
  return best;
}

}  // namespace velm
