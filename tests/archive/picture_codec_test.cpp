#include "archive/picture_codec.h"

#include <gtest/gtest.h>

#include <random>

#include "archive/archive_format.h"

namespace velm {
namespace {

Bytes pictureEntry(std::uint8_t flags, std::uint16_t w, std::uint16_t h, const Bytes& data,
                   std::uint32_t lz_size = 0) {
  Bytes e(16 + data.size(), 0);
  e[2] = flags;
  e[3] = 4;
  storeU32(e.data() + 4, static_cast<std::uint32_t>(data.size()));
  storeU32(e.data() + 8, lz_size);
  storeU16(e.data() + 12, w);
  storeU16(e.data() + 14, h);
  std::copy(data.begin(), data.end(), e.begin() + 16);
  return e;
}

struct LzCase {
  const char* what;
  Bytes stream;
  Bytes expected;
};

Bytes repeated(std::uint8_t b, std::size_t n) { return Bytes(n, b); }
Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(PictureLz, DecodesEachTokenKind) {
  const LzCase cases[] = {
      {"literals", {0x00, 1, 2, 3, 4}, {1, 2, 3, 4}},
      // control 0 1: literal 'x', short match distance 1 of 2, 3, 4 bytes.
      {"short distance 1 len 2", {0x40, 'x', 0x00}, {'x', 'x', 'x'}},
      {"short distance 1 len 3", {0x40, 'x', 0x01}, repeated('x', 4)},
      {"short distance 1 len 4", {0x40, 'x', 0x02}, repeated('x', 5)},
      // Two literals then a short match at distance 2 of 4 bytes.
      {"short distance 2", {0x20, 'a', 'b', (1 << 2) | 2}, {'a', 'b', 'a', 'b', 'a', 'b'}},
      // Literal run of 9 bytes: e = 3.
      {"literal run 9", {0x80, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      // Middle match: e = 0x80, f = 0x0F: distance 1, length 18.
      {"middle match", {0x40, 'm', 0x80, 0x0F}, repeated('m', 19)},
      // Long match, g = 0xFD copies 256; g = 0xFC copies 255; then literal 'Z'.
      {"long 0xFD", {0x40, 'A', 0xC0, 0x00, 0xFD, 'Z'}, concat(repeated('A', 257), {'Z'})},
      {"long 0xFC", {0x40, 'A', 0xC0, 0x00, 0xFC, 'Z'}, concat(repeated('A', 256), {'Z'})},
      {"long 0xFE", {0x40, 'A', 0xC0, 0x00, 0xFE, 'Z'}, concat(repeated('A', 1025), {'Z'})},
      {"long 0xFF", {0x40, 'A', 0xC0, 0x00, 0xFF, 'Z'}, concat(repeated('A', 4097), {'Z'})},
      // A token reaching past the target is cut there.
      {"cut at target", {0x40, 'q', 0xC0, 0x00, 0xFF}, repeated('q', 7)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out(c.expected.size(), 0xEE);
    EXPECT_FALSE(lzDecode(c.stream, out.data(), out.size()));
    EXPECT_EQ(out, c.expected);
  }
}

TEST(PictureLz, DamagedStreamsAreRefused) {
  const LzCase cases[] = {
      {"match before output start", {0x80, 0x04}, Bytes(4)},
      {"long match too far back", {0x40, 'a', 0xC1, 0x00, 0x00}, Bytes(8)},
      {"input ends inside a literal run", {0x80, 3, 1, 2}, Bytes(9)},
      {"input ends before a control byte", {0x00, 1, 2, 3, 4, 5, 6, 7, 8}, Bytes(9)},
      {"input ends inside a long match", {0x40, 'a', 0xC0, 0x00}, Bytes(8)},
      {"empty input", {}, Bytes(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out = c.expected;
    EXPECT_TRUE(lzDecode(c.stream, out.data(), out.size()));
  }
}

// The LZ stage byte by byte, exactly as the format reads: the reference the
// decoder's wide copies are checked against. True when the stream is damaged.
bool referenceLzDecode(const Bytes& in, Bytes& out) {
  std::size_t i = 1, o = 0;
  unsigned control = in.empty() ? 0 : in[0];
  int bits = 8;
  if (in.empty()) return !out.empty();
  while (o < out.size()) {
    if (bits == 0) {
      if (i >= in.size()) return true;
      control = in[i++];
      bits = 8;
    }
    --bits;
    const bool token = control & 0x80;
    control <<= 1;
    if (i >= in.size()) return true;
    if (!token) {
      out[o++] = in[i++];
      continue;
    }
    const unsigned e = in[i++];
    std::size_t d = 0, n = 0;
    if (e < 0x80 && (e & 3) == 3) {
      for (std::size_t k = 0; k < (e >> 2) + 9 && o < out.size(); ++k) {
        if (i >= in.size()) return true;
        out[o++] = in[i++];
      }
      continue;
    }
    if (e < 0x80) {
      d = (e >> 2) + 1, n = (e & 3) + 2;
    } else if (!(e & 0x40)) {
      if (i >= in.size()) return true;
      const unsigned f = in[i++];
      d = (e & 0x3F) * 16 + (f >> 4) + 1, n = (f & 0x0F) + 3;
    } else {
      if (i + 2 > in.size()) return true;
      const unsigned f = in[i], g = in[i + 1];
      i += 2;
      d = (e & 0x3F) * 256 + f + 1;
      n = g == 0xFF ? 4096 : g == 0xFE ? 1024 : g == 0xFD ? 256 : g + 3;
    }
    if (d > o) return true;
    for (std::size_t k = 0; k < n && o < out.size(); ++k, ++o) out[o] = out[o - d];
  }
  return false;
}

// A random well-formed LZ stream of every token kind, with distances from
// 1 (overlapping) to 16384 and lengths up to 4096; `out_size` receives the
// length of its output.
Bytes randomLzStream(std::mt19937& rng, std::size_t min_output, std::size_t& out_size) {
  Bytes s;
  std::size_t control_at = 0, o = 0;
  int bits = 0;
  auto bit = [&](bool one) {
    if (bits == 0) {
      control_at = s.size();
      s.push_back(0);
      bits = 8;
    }
    --bits;
    if (one) s[control_at] |= static_cast<std::uint8_t>(1u << bits);
  };
  while (o < min_output) {
    const unsigned kind = o == 0 ? 0 : rng() % 6;
    const std::size_t far = std::min<std::size_t>(o, 16384);
    if (kind == 0) {
      bit(false);
      s.push_back(static_cast<std::uint8_t>(rng()));
      ++o;
    } else if (kind == 1) {
      const unsigned n = 9 + rng() % 32;
      bit(true);
      s.push_back(static_cast<std::uint8_t>(((n - 9) << 2) | 3));
      for (unsigned k = 0; k < n; ++k) s.push_back(static_cast<std::uint8_t>(rng()));
      o += n;
    } else if (kind == 2) {
      const std::size_t d = 1 + rng() % std::min<std::size_t>(far, 32);
      const unsigned n = 2 + rng() % 3;
      bit(true);
      s.push_back(static_cast<std::uint8_t>(((d - 1) << 2) | (n - 2)));
      o += n;
    } else if (kind == 3) {
      const std::size_t d = 1 + rng() % std::min<std::size_t>(far, 1024);
      const unsigned n = 3 + rng() % 16;
      bit(true);
      s.push_back(static_cast<std::uint8_t>(0x80 | ((d - 1) >> 4)));
      s.push_back(static_cast<std::uint8_t>((((d - 1) & 15) << 4) | (n - 3)));
      o += n;
    } else {
      // Short distances now and then: overlapping long copies.
      const std::size_t d = 1 + rng() % (rng() % 3 == 0 ? std::min<std::size_t>(far, 20) : far);
      static constexpr unsigned kCodes[] = {0xFF, 0xFE, 0xFD, 0, 1, 13, 100, 252};
      const unsigned g = kCodes[rng() % 8];
      bit(true);
      s.push_back(static_cast<std::uint8_t>(0xC0 | ((d - 1) >> 8)));
      s.push_back(static_cast<std::uint8_t>((d - 1) & 0xFF));
      s.push_back(static_cast<std::uint8_t>(g));
      o += g == 0xFF ? 4096 : g == 0xFE ? 1024 : g == 0xFD ? 256 : g + 3;
    }
  }
  out_size = o;
  return s;
}

TEST(PictureLz, WideCopiesMatchByteCopies) {
  std::mt19937 rng(2024);
  for (int run = 0; run < 12; ++run) {
    SCOPED_TRACE(run);
    std::size_t size = 0;
    const Bytes stream = randomLzStream(rng, 20000 + rng() % 200000, size);
    // Whole, cut short in the output, and with the input cut short.
    const struct {
      std::size_t in, out;
    } cuts[] = {{stream.size(), size},
                {stream.size(), size - 1 - rng() % 5000},
                {stream.size() - 1 - rng() % 200, size}};
    for (const auto& cut : cuts) {
      const Bytes in(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut.in));
      Bytes expected(cut.out, 0);
      Bytes actual(cut.out, 0);
      const bool expected_damaged = referenceLzDecode(in, expected);
      ASSERT_EQ(lzDecode(in, actual.data(), actual.size()), expected_damaged);
      if (!expected_damaged) {
        ASSERT_TRUE(actual == expected);
      }
    }
  }
}

TEST(PictureRunLength, DecodesUnitsAndRuns) {
  const LzCase cases[] = {
      // Unit of 3 bytes with count 2: f = 0x80 | (2 << 5), count byte 1.
      {"unit of 3 twice", {0xC0, 0x01, 'a', 'b', 'c'}, {'a', 'b', 'c', 'a', 'b', 'c'}},
      {"literal run", {0x02, 7, 8, 9}, {7, 8, 9}},
      {"unit of 1, count 300", {0x81, 0x2B, 5}, repeated(5, 300)},
      {"unit of 4 cut to whole units",
       {0xE0, 0x05, 1, 2, 3, 4, 0x00, 9},
       {1, 2, 3, 4, 1, 2, 3, 4, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out(c.expected.size(), 0xEE);
    EXPECT_FALSE(runLengthDecode(c.stream, out.data(), out.size()));
    EXPECT_EQ(out, c.expected);
  }
  Bytes out(4);
  EXPECT_TRUE(runLengthDecode(Bytes{0x05, 1, 2}, out.data(), out.size()));
  EXPECT_TRUE(runLengthDecode(Bytes{0xE0, 0x00, 1, 2}, out.data(), out.size()));
}

TEST(PictureDelta, LaneIsARunningSum) {
  // Lane 0 holds 10, 1, 1; lane 1 holds 255, 1 (wraps), lanes 2 and 3 zero.
  Bytes data = {10, 255, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0};
  deltaDecode(data.data(), data.size());
  EXPECT_EQ(data, (Bytes{10, 255, 0, 0, 11, 0, 0, 0, 12, 0, 0, 0}));
  // Encoding is its inverse on any bytes, wrapping lanes included.
  std::mt19937 rng(7);
  Bytes random(4 * 37);
  for (auto& b : random) b = static_cast<std::uint8_t>(rng());
  Bytes copy = random;
  deltaEncode(copy.data(), copy.size());
  deltaDecode(copy.data(), copy.size());
  EXPECT_EQ(copy, random);
}

TEST(PictureDelta, EveryLengthMatchesTheRunningSum) {
  std::mt19937 rng(8);
  for (std::size_t size : {0, 1, 3, 4, 5, 15, 16, 17, 20, 31, 32, 33, 64, 67, 1000, 4099}) {
    SCOPED_TRACE(size);
    Bytes data(size);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    Bytes expected = data;
    for (std::size_t lane = 0; lane < 4; ++lane) {
      std::uint8_t sum = 0;
      for (std::size_t k = lane; k < size; k += 4) {
        expected[k] = sum = static_cast<std::uint8_t>(expected[k] + sum);
      }
    }
    deltaDecode(data.data(), data.size());
    EXPECT_EQ(data, expected);
  }
}

TEST(PictureDecode, WholeEntries) {
  std::string error;
  // Flags 0: plain LZ data of W x H x 4 bytes.
  auto p = decodePicture(pictureEntry(0, 1, 2, {0x00, 1, 2, 3, 4, 5, 6, 7, 8}), error);
  ASSERT_TRUE(p) << error;
  EXPECT_EQ(p->width, 1);
  EXPECT_EQ(p->height, 2);
  EXPECT_EQ(p->pixels, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  // Delta and run-length: six LZ literals give the run-length stream
  // [unit of 4, count 3] = 10 1 1 1 three times; the delta pass sums each lane.
  auto q = decodePicture(pictureEntry(0xC0, 3, 1, {0x00, 0xE0, 0x02, 10, 1, 1, 1}, 6), error);
  ASSERT_TRUE(q) << error;
  EXPECT_EQ(q->pixels, (Bytes{10, 1, 1, 1, 20, 2, 2, 2, 30, 3, 3, 3}));
}

TEST(PictureDecode, DamagedEntriesGiveErrorsNotCrashes) {
  const Bytes lz4 = {0x00, 1, 2, 3, 4};
  auto with = [](Bytes e, std::size_t at, std::uint32_t v) {
    storeU32(e.data() + at, v);
    return e;
  };
  const Bytes good = pictureEntry(0, 1, 1, lz4);
  Bytes bpp3 = good;
  bpp3[3] = 3;
  Bytes huge = good;
  storeU16(huge.data() + 12, 0xFFFF);
  storeU16(huge.data() + 14, 0xFFFF);
  Bytes zero = good;
  storeU16(zero.data() + 12, 0);
  struct Case {
    const char* what;
    Bytes entry;
  } cases[] = {
      {"header cut", Bytes(good.begin(), good.begin() + 12)},
      {"C larger than the data", with(good, 4, 6)},
      {"C absurd", with(good, 4, 0xFFFFFFFF)},
      {"data too short for W x H", pictureEntry(0, 2, 1, lz4)},
      {"match before the start", pictureEntry(0, 1, 1, {0x80, 0x00})},
      {"A absurd with run-length", pictureEntry(0x40, 1, 1, lz4, 0xFFFFFFF0)},
      {"A longer than the LZ data", pictureEntry(0x40, 1, 1, lz4, 9)},
      {"W x H absurd", huge},
      {"bytes per pixel 3", bpp3},
      {"zero width", zero},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(decodePicture(c.entry, error));
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_TRUE(decodePicture(good, error)) << error;
}

// Images of different character for the round trips.
Picture makeImage(int w, int h, int kind, std::uint32_t seed) {
  Picture p{w, h, Bytes(static_cast<std::size_t>(w) * h * 4)};
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* px = p.pixels.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      switch (kind) {
        case 0:  // noise
          for (int c = 0; c < 4; ++c) px[c] = static_cast<std::uint8_t>(rng());
          break;
        case 1:  // gradient with a little noise
          px[0] = static_cast<std::uint8_t>(x + (rng() & 3));
          px[1] = static_cast<std::uint8_t>(y);
          px[2] = static_cast<std::uint8_t>(x + y);
          px[3] = 255;
          break;
        case 2:  // flat blocks
          px[0] = static_cast<std::uint8_t>((x / 16) * 40);
          px[1] = static_cast<std::uint8_t>((y / 8) * 30);
          px[2] = 200;
          px[3] = (x / 16 + y / 8) % 3 ? 255 : 0;
          break;
        default: {  // sprite: soft alpha disc on transparent
          const int dx = x - w / 2, dy = y - h / 2;
          const int r2 = dx * dx + dy * dy, lim = (w / 3) * (w / 3);
          px[0] = static_cast<std::uint8_t>(x * 3);
          px[1] = static_cast<std::uint8_t>(y * 5);
          px[2] = 90;
          px[3] = r2 < lim ? 255 : r2 < lim + 4 * w ? static_cast<std::uint8_t>(rng()) : 0;
        }
      }
    }
  }
  return p;
}

TEST(PictureEncode, RoundTripsEveryPassCombination) {
  const struct {
    int w, h, kind;
  } images[] = {{1, 1, 0},
                {3, 5, 0},
                {64, 48, 0},
                {97, 31, 1},
                {200, 150, 1},
                {128, 64, 2},
                {301, 77, 2},
                {90, 120, 3},
                {1, 3000, 2},
                {5000, 1, 1},
                // Above 256 KiB: passes chosen on samples, one of them coded.
                {400, 200, 0},
                {400, 200, 1},
                {400, 200, 2},
                {300, 300, 3}};
  const int flag_sets[] = {0, 0x80, 0x40, 0xC0, -1};
  for (const auto& im : images) {
    const Picture pic =
        makeImage(im.w, im.h, im.kind, static_cast<std::uint32_t>(im.w * 31 + im.h));
    for (int flags : flag_sets) {
      SCOPED_TRACE(std::to_string(im.w) + "x" + std::to_string(im.h) + " kind " +
                   std::to_string(im.kind) + " flags " + std::to_string(flags));
      std::string error;
      auto entry = encodePicture(pic, error, {flags});
      ASSERT_TRUE(entry) << error;
      if (flags >= 0) {
        EXPECT_EQ((*entry)[2], flags);
      }
      auto back = decodePicture(*entry, error);
      ASSERT_TRUE(back) << error;
      EXPECT_EQ(back->width, pic.width);
      EXPECT_EQ(back->height, pic.height);
      EXPECT_TRUE(back->pixels == pic.pixels);
    }
  }
}

// Pixel data is searched a pixel at a time: matches that start inside a
// pixel (after a blue byte that differs), long matches ending mid-pixel that
// the coder takes whole and skips, and runs of one byte at unaligned
// distances must all come back exact, at any width.
TEST(PictureEncode, PixelParseRoundTrips) {
  std::mt19937 rng(5);
  for (int w : {1, 7, 64, 333}) {
    Picture pic{w, 90, Bytes(static_cast<std::size_t>(w) * 90 * 4, 0)};
    for (std::size_t k = 0; k < pic.pixels.size(); k += 4) {
      std::uint8_t* px = pic.pixels.data() + k;
      const std::size_t x = (k / 4) % static_cast<std::size_t>(w), y = k / 4 / w;
      if ((x + y) % 37 < 9) continue;  // transparent stretches
      px[0] = static_cast<std::uint8_t>(100 + rng() % 3);
      px[1] = 50;
      px[2] = static_cast<std::uint8_t>(y % 16 < 8 ? 70 : px[0]);
      px[3] = static_cast<std::uint8_t>((x + y) % 53 == 0 ? rng() : 255);
    }
    for (int flags : {0, 0x80}) {
      SCOPED_TRACE("width " + std::to_string(w) + " flags " + std::to_string(flags));
      std::string error;
      auto entry = encodePicture(pic, error, {flags});
      ASSERT_TRUE(entry) << error;
      auto back = decodePicture(*entry, error);
      ASSERT_TRUE(back) << error;
      EXPECT_TRUE(back->pixels == pic.pixels);
      if (w == 333 && flags == 0) {
        // The thorough coder's parse pays: well below a lazy hash-chain one.
        const Bytes fast = lzEncode(pic.pixels, LzEffort::kFast);
        EXPECT_LT(entry->size() - kPictureHeaderSize, fast.size() * 9 / 10);
      }
    }
  }
}

TEST(PictureEncode, KeepsTheSmallestCombination) {
  const Picture pic = makeImage(160, 90, 1, 3);
  std::string error;
  const std::size_t best = encodePicture(pic, error)->size();
  for (int flags : {0, 0x80, 0x40, 0xC0}) {
    SCOPED_TRACE(flags);
    EXPECT_LE(best, encodePicture(pic, error, {flags})->size());
  }
}

// Counts the token kinds of an LZ stream (the decoder's reading order).
struct TokenCensus {
  int literal = 0, run = 0, shrt = 0, mid = 0, lng = 0, l256 = 0, l1024 = 0, l4096 = 0;
};
TokenCensus census(const Bytes& s, std::size_t target) {
  TokenCensus c;
  std::size_t i = 0, o = 0;
  unsigned ctrl = 0;
  int bits = 0;
  while (o < target && i < s.size()) {
    if (!bits) {
      ctrl = s[i++];
      bits = 8;
    }
    --bits;
    const bool t = ctrl & 0x80;
    ctrl <<= 1;
    if (!t) {
      ++c.literal, ++i, ++o;
      continue;
    }
    const unsigned e = s[i++];
    if (e < 0x80 && (e & 3) == 3) {
      ++c.run, i += (e >> 2) + 9, o += (e >> 2) + 9;
    } else if (e < 0x80) {
      ++c.shrt, o += (e & 3) + 2;
    } else if (!(e & 0x40)) {
      ++c.mid, o += (s[i++] & 15) + 3;
    } else {
      const unsigned g = s[i + 1];
      i += 2;
      if (g == 0xFF)
        ++c.l4096, o += 4096;
      else if (g == 0xFE)
        ++c.l1024, o += 1024;
      else if (g == 0xFD)
        ++c.l256, o += 256;
      else
        ++c.lng, o += g + 3;
    }
  }
  return c;
}

TEST(PictureEncode, LzUsesEveryTokenKind) {
  std::mt19937 rng(11);
  Bytes in;
  auto noise = [&](std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) in.push_back(static_cast<std::uint8_t>(rng()));
  };
  noise(5000);                                        // literals and literal runs
  in.insert(in.end(), 4096 + 1024 + 256 + 100, 'z');  // long lengths
  noise(100);
  in.insert(in.end(), in.begin() + 1000, in.begin() + 1012);  // far: long form
  noise(50);
  in.insert(in.end(), in.end() - 40, in.end() - 30);  // near: middle form
  noise(50);
  in.push_back(in[in.size() - 2]);  // distance 2, two bytes: short form
  in.push_back(in[in.size() - 2]);
  noise(50);
  for (LzEffort effort : {LzEffort::kFast, LzEffort::kThorough}) {
    SCOPED_TRACE(effort == LzEffort::kFast ? "fast" : "thorough");
    const Bytes lz = lzEncode(in, effort);
    Bytes back(in.size());
    ASSERT_FALSE(lzDecode(lz, back.data(), back.size()));
    EXPECT_EQ(back, in);
    const TokenCensus c = census(lz, in.size());
    EXPECT_GT(c.literal, 0);
    EXPECT_GT(c.run, 0);
    EXPECT_GT(c.shrt, 0);
    EXPECT_GT(c.mid, 0);
    EXPECT_GT(c.lng, 0);
    EXPECT_GT(c.l256, 0);
    EXPECT_GT(c.l1024, 0);
    EXPECT_GT(c.l4096, 0);
  }
}

TEST(PictureEncode, RejectsSizesTheFormatCannotHold) {
  std::string error;
  EXPECT_FALSE(encodePicture(Picture{0, 1, {}}, error));
  EXPECT_FALSE(encodePicture(Picture{70000, 1, Bytes(70000 * 4)}, error));
  EXPECT_FALSE(encodePicture(Picture{2, 2, Bytes(15)}, error));
}

}  // namespace
}  // namespace velm
