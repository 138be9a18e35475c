// Encoding of compressed pictures: optional delta and run-length passes, then
// an LZ coder over the full 16384-byte window: hash chains with lazy matching
// (fast), or binary trees searched a pixel at a time with an optimal parse
// (thorough). The combinations of passes are tried (whole for small
// pictures, on samples for large ones) and the smallest is kept.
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
// 16384 bytes. Walking down the tree from the root meets the candidates in
// order of growing common length, so the longest match is found in a few
// steps even where thousands of earlier positions share their first bytes.
// Only every `stride`-th position goes into the trees (pixel data: the
// first byte of each pixel, so that every candidate lies a whole number of
// pixels back); a table of the last position of each 2-byte hash finds the
// near matches at any distance up to 32.
// Positions are stored plus kBase so that 0 (empty) always lies out of reach.
class TreeFinder {
 public:
  struct Match {
    std::uint32_t length;
    std::uint32_t distance;
  };
  static constexpr int kMaxMatches = 40;

  TreeFinder(std::span<const std::uint8_t> in, unsigned stride, std::uint32_t nice)
      : in_(in), nice_(nice), stride_shift_(stride == 4 ? 2 : 0) {
    // Tables sized to the input: small inputs stay cheap to set up.
    int bits = 10;
    while (bits < kHashBits && (std::size_t{1} << bits) < in.size()) ++bits;
    hash_shift_ = 32 - bits;
    head3_.assign(std::size_t{1} << bits, 0);
    head2_.assign(std::size_t{1} << bits, 0);
    // Room for every tree position in the window and one more.
    const std::size_t needed = (kWindow >> stride_shift_) + 1;
    std::size_t cyclic = 1024;
    while (cyclic < needed && cyclic < (in.size() >> stride_shift_) + 1) cyclic *= 2;
    cyclic_mask_ = cyclic - 1;
    son_.assign(2 * cyclic, 0);
  }

  // The candidate of the 2-byte table at p when it lies at most 32 bytes
  // back, with its length up to `limit` (0: none); then p is entered.
  Match near(std::size_t p, std::uint32_t limit) {
    Match m{0, 0};
    if (in_.size() - p < 2) return m;
    const std::uint8_t* cur = in_.data() + p;
    const std::uint32_t pos = static_cast<std::uint32_t>(p + kBase);
    const std::uint32_t h2 = hash2(cur) >> hash_shift_;
    const std::uint32_t c2 = head2_[h2];
    head2_[h2] = pos;
    if (c2 != 0 && pos - c2 <= 32) {
      const std::uint32_t d = pos - c2;
      const std::uint32_t len = commonLength(cur - d, cur, limit);
      if (len >= 2) m = {len, d};
    }
    return m;
  }

  // Walks the tree of p (a multiple of the stride, after every earlier one
  // entered) and enters p. With `out`, writes the matches of growing length
  // (at least 3, at most the nice length) and returns their count.
  int tree(std::size_t p, Match* out) {
    const std::size_t avail = in_.size() - p;
    if (avail < 3) return 0;
    int count = 0;
    const std::uint8_t* cur = in_.data() + p;
    const std::uint32_t pos = static_cast<std::uint32_t>(p + kBase);
    const std::uint32_t limit =
        static_cast<std::uint32_t>(std::min<std::size_t>(std::min(avail, kMaxMatch), nice_));
    const std::uint32_t h3 = hash3(cur) >> hash_shift_;
    std::uint32_t cand = head3_[h3];
    head3_[h3] = pos;
    std::uint32_t* left = slot(pos);  // subtree of smaller suffixes
    std::uint32_t* right = left + 1;  // subtree of larger suffixes
    std::uint32_t len_left = 0, len_right = 0;
    std::uint32_t best = 2;
    for (int depth = 0;; ++depth) {
      const std::uint32_t d = pos - cand;
      if (cand == 0 || d > kWindow || depth >= kCutDepth) {
        *left = *right = 0;
        return count;
      }
      std::uint32_t* pair = slot(cand);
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

 private:
  static constexpr std::uint32_t kBase = 1u << 16;
  static constexpr int kCutDepth = 24;

  std::uint32_t* slot(std::uint32_t pos) {
    return &son_[2 * (((pos - kBase) >> stride_shift_) & cyclic_mask_)];
  }

  std::span<const std::uint8_t> in_;
  std::uint32_t nice_;
  int stride_shift_;
  int hash_shift_ = 0;
  std::size_t cyclic_mask_ = 0;
  std::vector<std::uint32_t> head3_;
  std::vector<std::uint32_t> head2_;
  std::vector<std::uint32_t> son_;
};

class ChainFinder {
 public:
  // `max_chain`: how many candidates of the same hash are compared.
  ChainFinder(std::span<const std::uint8_t> in, int max_chain) : in_(in), max_chain_(max_chain) {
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
      for (int depth = 0; cand >= 0 && depth < max_chain_; ++depth) {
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
  static constexpr std::size_t kGoodEnough = 256;   // stop searching at a match this long

  std::span<const std::uint8_t> in_;
  int max_chain_;
  int hash_shift_ = 0;
  std::size_t chain_mask_ = 0;
  std::vector<std::int32_t> head3_;
  std::vector<std::int32_t> head2_;
  std::vector<std::int32_t> prev_;
};

}  // namespace

namespace {

// The fast coder: hash chains of `max_chain` candidates, lazy matching.
Bytes lzParse(std::span<const std::uint8_t> in, int max_chain) {
  LzWriter writer(in.size() + in.size() / 8 + 16);
  ChainFinder finder(in, max_chain);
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

// The thorough coder: an optimal parse over blocks. The matches met at each
// position are laid out as the ways to reach the positions after it, the
// cheapest way (in bits) to reach each position is kept, and the cheapest
// path through the block is written. A match of the nice length or more
// ends the block and is taken whole, the positions inside it mostly left out
// of the finder.
//
// With a stride of 4 (pixel data) only the first byte of each pixel is
// searched in the trees. The positions between take the matches of the
// pixel before (shortened by the bytes passed) and those of the pixel after
// (lengthened by the bytes before it that match too: a match often begins
// at the green byte after a blue byte that differs).
class OptimalParser {
 public:
  using Match = TreeFinder::Match;

  OptimalParser(std::span<const std::uint8_t> in, unsigned stride)
      : in_(in),
        stride_(stride),
        finder_(in, stride, kNice),
        price_(kBlock + 1),
        step_(kBlock + 1) {}

  Bytes run() {
    LzWriter writer(in_.size() + in_.size() / 8 + 16);
    const std::size_t n = in_.size();
    std::size_t p = 0;
    std::size_t literal_start = 0;
    restart(0);
    while (p < n) {
      const std::size_t start = p;
      const std::size_t span = std::min(n - start, kBlock);
      price_[0] = 0;
      // Nodes are cleared as the parse comes within a token's reach of them.
      std::size_t cleared = 0;
      std::size_t stop = span;
      Match long_match{0, 0};
      for (std::size_t i = 0; i < span; ++i) {
        const std::size_t at = start + i;
        const std::uint32_t room =
            static_cast<std::uint32_t>(std::min<std::size_t>(span - i, kNice));
        Reach reach;
        reach.add(finder_.near(at, room));
        if (at == next_pos_) advance();
        // The tree matches of this pixel (or of the one before, shortened
        // by the bytes passed) and of the next pixel (lengthened by the
        // bytes before it that match too).
        const std::uint32_t r = static_cast<std::uint32_t>(at - prev_pos_);
        for (int c = 0; c < 3; ++c) {
          if (prev_.len[c] >= r + 3) reach.add({prev_.len[c] - r, prev_.dist[c]});
        }
        if (r != 0) {
          const std::uint32_t back = static_cast<std::uint32_t>(next_pos_ - at);
          const Reach& e = next_[back];
          for (int c = 0; c < 3; ++c) {
            if (e.len[c] != 0) reach.add({e.len[c] + back, e.dist[c]});
          }
        }
        if (reach.len[2] >= kNice) {
          // A long match ends the block here.
          stop = i;
          long_match = {reach.len[2], reach.dist[2]};
          break;
        }
        const std::size_t reach_end = std::min<std::size_t>(span, i + kNice);
        for (; cleared < reach_end; ++cleared) price_[cleared + 1] = 0xFFFFFFFFu;
        const std::uint32_t base = price_[i];
        if (price_[i + 1] > base + 9) {
          price_[i + 1] = base + 9;
          step_[i + 1] = 1u << 16;
        }
        // The token kinds by length: short (2 to 4 bytes, up to 32 back),
        // middle (3 to 18, up to 1024 back), long (3 to 255).
        std::uint32_t len = 2;
        if (reach.len[0] >= 2) {
          const std::uint32_t hi = std::min<std::uint32_t>({reach.len[0], 4, room});
          offer(i, base + 9, len, hi, reach.dist[0]);
          len = hi + 1;
        }
        len = std::max<std::uint32_t>(len, 3);
        if (reach.len[1] >= len) {
          const std::uint32_t hi = std::min<std::uint32_t>({reach.len[1], 18, room});
          offer(i, base + 17, len, hi, reach.dist[1]);
          len = std::max(len, hi + 1);
        }
        if (reach.len[2] >= len)
          offer(i, base + 25, len, std::min<std::uint32_t>({reach.len[2], 255, room}),
                reach.dist[2]);
      }
      // Walk back from `stop`, then write the path forwards.
      path_.clear();
      for (std::size_t i = stop; i > 0; i -= step_[i] >> 16) path_.push_back(step_[i]);
      std::size_t q = start;
      for (auto it = path_.rbegin(); it != path_.rend(); ++it) {
        const std::size_t len = *it >> 16, dist = *it & 0xFFFF;
        if (len == 1) {
          ++q;
          continue;
        }
        writer.literals(in_.data() + literal_start, q - literal_start);
        writer.match(tokenFor(len, dist));
        q += len;
        literal_start = q;
      }
      p = start + stop;
      if (long_match.length == 0) continue;
      // The long match, continued at the same distance while it lasts.
      writer.literals(in_.data() + literal_start, p - literal_start);
      const std::size_t d = long_match.distance;
      for (;;) {
        const std::uint32_t more =
            TreeFinder::commonLength(in_.data() + p - d, in_.data() + p,
                                     static_cast<std::uint32_t>(std::min(kMaxMatch, n - p)));
        const Token t = bestToken(more, d);
        if (t.gain <= 0) break;
        writer.match(t);
        p += t.length;
      }
      literal_start = p;
      // Only the last positions of the match are made findable.
      std::size_t from = std::max(p - std::min<std::size_t>(p, 32), start + stop + 1);
      for (std::size_t k = from; k < p; ++k) finder_.near(k, 0);
      from = std::max(p - std::min<std::size_t>(p, 16), tree_done_);
      for (std::size_t k = roundUp(from); k < p; k += stride_) finder_.tree(k, nullptr);
      restart(p);
    }
    writer.literals(in_.data() + literal_start, p - literal_start);
    return writer.take();
  }

 private:
  static constexpr std::size_t kBlock = 4096;
  static constexpr std::uint32_t kNice = 28;

  // The longest match found in each distance class (up to 32 back, up to
  // 1024 back, any), with its distance: all the parse needs, as the cost of
  // a token depends on its distance only through these classes.
  struct Reach {
    std::uint32_t len[3] = {0, 0, 0};
    std::uint32_t dist[3] = {0, 0, 0};
    void add(Match m) {
      // Written to compile to conditional moves: which class a match
      // improves is not predictable.
      const bool any = m.length > len[2];
      const bool mid = m.distance <= 1024 && m.length > len[1];
      const bool near = m.distance <= 32 && m.length > len[0];
      len[2] = any ? m.length : len[2];
      dist[2] = any ? m.distance : dist[2];
      len[1] = mid ? m.length : len[1];
      dist[1] = mid ? m.distance : dist[1];
      len[0] = near ? m.length : len[0];
      dist[0] = near ? m.distance : dist[0];
    }
  };

  std::size_t roundUp(std::size_t p) const { return (p + stride_ - 1) / stride_ * stride_; }

  // Searches the first tree position at or after p; nothing before it.
  void restart(std::size_t p) {
    prev_ = Reach{};
    next_pos_ = roundUp(p);
    prev_pos_ = next_pos_ >= stride_ ? next_pos_ - stride_ : 0;
    searchNext();
  }

  // Moves to the tree position next_pos_: its matches become the previous
  // ones and the position a stride on is searched.
  void advance() {
    prev_ = next_[0];
    prev_pos_ = next_pos_;
    next_pos_ += stride_;
    searchNext();
  }

  void searchNext() {
    for (Reach& e : next_) e = Reach{};
    if (next_pos_ >= in_.size()) return;
    Match found[TreeFinder::kMaxMatches];
    const int count = finder_.tree(next_pos_, found);
    tree_done_ = next_pos_ + 1;
    for (int k = 0; k < count; ++k) {
      const std::size_t d = found[k].distance;
      next_[0].add(found[k]);
      // The bytes before next_pos_ that match too, for the positions there.
      for (std::size_t b = 1; b < stride_; ++b) {
        if (next_pos_ < d + b || in_[next_pos_ - b] != in_[next_pos_ - b - d]) break;
        next_[b].add(found[k]);
      }
    }
  }

  // Offers the lengths `lo` to `hi` at distance `d` for `price` bits.
  void offer(std::size_t i, std::uint32_t price, std::uint32_t lo, std::uint32_t hi,
             std::uint32_t d) {
    std::uint32_t* price_at = price_.data() + i;
    std::uint32_t* step_at = step_.data() + i;
    // Branch-free, so that the compiler can compare several lengths at once.
    for (std::uint32_t len = lo; len <= hi; ++len) {
      const bool better = price_at[len] > price;
      price_at[len] = better ? price : price_at[len];
      step_at[len] = better ? (len << 16 | d) : step_at[len];
    }
  }

  static Token tokenFor(std::size_t len, std::size_t d) {
    Token t{len, d, 3, 0};
    if (d <= 32 && len <= 4)
      t.bytes = 1;
    else if (d <= 1024 && len <= 18)
      t.bytes = 2;
    return t;
  }

  std::span<const std::uint8_t> in_;
  std::size_t stride_;
  TreeFinder finder_;
  // For each position of the block: the fewest bits that reach it, and the
  // token that does (length << 16 | distance; length 1: a literal).
  std::vector<std::uint32_t> price_;
  std::vector<std::uint32_t> step_;
  std::vector<std::uint32_t> path_;
  // The tree matches of the pixel at prev_pos_; those of the pixel at
  // next_pos_, by how many bytes before it they reach (0 to stride - 1).
  Reach prev_;
  Reach next_[4];
  std::size_t prev_pos_ = 0, next_pos_ = 0, tree_done_ = 0;
};

}  // namespace

namespace {

// Candidates the fast coder compares at each position: whole pictures, and
// the samples that choose the passes (which only need to rank them).
constexpr int kFastChain = 12;
constexpr int kSampleChain = 4;

// The LZ stage; `stride` 4 for pixel data (whole pixels), 1 for other data.
Bytes lzEncodeStride(std::span<const std::uint8_t> in, LzEffort effort, unsigned stride) {
  if (effort == LzEffort::kThorough) return OptimalParser(in, stride).run();
  return lzParse(in, kFastChain);
}

}  // namespace

Bytes lzEncode(std::span<const std::uint8_t> in, LzEffort effort) {
  return lzEncodeStride(in, effort, 1);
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
    return static_cast<double>(lzParse(stage, kSampleChain).size()) /
           static_cast<double>(stage.size());
  }
  const std::size_t step = (stage.size() - kSampleBytes) / (kSampleSlices - 1);
  std::size_t coded = 0;
  for (std::size_t k = 0; k < kSampleSlices; ++k) {
    coded += lzParse(stage.subspan(k * step, kSampleBytes), kSampleChain).size();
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
  if (std::string why = pictureSizeRefusal(static_cast<std::uint64_t>(picture.width),
                                           static_cast<std::uint64_t>(picture.height));
      !why.empty()) {
    error = why;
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
    Bytes lz = lzEncodeStride(stage, effort, (flags & kPictureRunLengthFlag) ? 1 : 4);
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
