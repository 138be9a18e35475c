#include "sound/zuvo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace velm {
namespace {

// A header written byte by byte, as a track in the music archive holds it.
Bytes handMadeHeader() {
  Bytes h(kZuvoHeaderSize, 0);
  std::memcpy(h.data(), "ZUVO", 4);
  h[4] = 0x77;  // not read
  h[5] = 4;     // scale
  h[6] = 2;     // channels
  h[8] = 0x22;
  h[9] = 0x56;   // 22050 Hz
  h[12] = 0x10;  // L = 16
  h[16] = 0xAA;  // not read
  h[24] = 0x04;  // loop start 4
  h[28] = 0x00;
  h[29] = 0x02;  // predictor 1: 512
  h[30] = 0x00;
  h[31] = 0xFE;  // predictor 2: -512
  h[32] = 1;     // PCM
  h[34] = 2;
  h[36] = 0x22;
  h[37] = 0x56;
  h[40] = 0x88;
  h[41] = 0x58;
  h[42] = 0x01;  // 88200 bytes a second
  h[44] = 4;
  h[46] = 16;
  return h;
}

TEST(ZuvoHeader, ReadsEveryFieldAndWritesItBack) {
  Bytes bytes = handMadeHeader();
  std::string error;
  std::optional<ZuvoHeader> h = parseZuvoHeader(bytes.data(), bytes.size(), &error);
  ASSERT_TRUE(h) << error;
  EXPECT_EQ(h->scale, 4);
  EXPECT_EQ(h->channels, 2);
  EXPECT_EQ(h->rate, 22050u);
  EXPECT_EQ(h->data_length, 16u);
  EXPECT_EQ(h->loop_start, 4u);
  EXPECT_EQ(h->loop_predictors[0], 512);
  EXPECT_EQ(h->loop_predictors[1], -512);
  EXPECT_EQ(h->wave.average_bytes_per_second, 88200u);
  EXPECT_EQ(h->wave.block_align, 4);
  Bytes out(kZuvoHeaderSize);
  writeZuvoHeader(*h, out.data());
  // The unread bytes 4 and 16 are written as zero; everything else matches.
  bytes[4] = 0;
  bytes[16] = 0;
  EXPECT_EQ(out, bytes);
}

TEST(ZuvoHeader, RefusesWhatThePlayerCannotHold) {
  struct Case {
    const char* what;
    std::size_t offset;
    std::vector<std::uint8_t> patch;
    std::size_t size;
  };
  const Case cases[] = {
      {"wrong magic", 0, {'Z', 'U', 'V', 'X'}, kZuvoHeaderSize},
      {"no channels", 6, {0, 0}, kZuvoHeaderSize},
      {"three channels", 6, {3, 0}, kZuvoHeaderSize},
      {"rate 0", 8, {0, 0, 0, 0}, kZuvoHeaderSize},
      {"rate 48000", 8, {0x80, 0xBB, 0, 0}, kZuvoHeaderSize},
      {"truncated", 0, {'Z'}, kZuvoHeaderSize - 1},
  };
  for (const Case& c : cases) {
    Bytes b = handMadeHeader();
    std::copy(c.patch.begin(), c.patch.end(), b.begin() + c.offset);
    std::string error;
    EXPECT_FALSE(parseZuvoHeader(b.data(), c.size, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // 44100 Hz stereo is the largest accepted.
  Bytes b = handMadeHeader();
  b[8] = 0x44;
  b[9] = 0xAC;
  EXPECT_TRUE(parseZuvoHeader(b.data(), b.size(), nullptr));
}

TEST(ZuvoDecode, CodedBytes) {
  struct Case {
    std::int16_t start;
    int scale;
    std::uint8_t byte;
    std::int16_t expected;
  };
  const Case cases[] = {
      {1234, 1, 128, 0},          // absolute form, 0
      {1234, 1, 191, 63 * 512},   // largest absolute value
      {1234, 1, 192, -64 * 512},  // smallest absolute value
      {1234, 1, 255, -512},
      {100, 4, 64, 100},  // entry 64 is 0
      {100, 4, 65, 92},   // entry 65 is -2, times 4
      {100, 4, 1, 108},
      {0, 255, 63, static_cast<std::int16_t>(255 * 1000 - 65536 * 4)},  // 16-bit wrap
      {32760, 1, 63, static_cast<std::int16_t>(32760 + 1000 - 65536)},  // wraps to negative
      {-32768, 2, 127, static_cast<std::int16_t>(-32768 - 2000 + 65536)},
  };
  for (const Case& c : cases) {
    std::int16_t pred[2] = {c.start, 0};
    std::int16_t out = 0;
    decodeZuvo(&c.byte, 1, 1, c.scale, pred, &out);
    EXPECT_EQ(out, c.expected) << "byte " << int(c.byte) << " scale " << c.scale;
    EXPECT_EQ(pred[0], c.expected);
  }
}

TEST(ZuvoDecode, StereoChannelsKeepTheirOwnPredictors) {
  const std::uint8_t coded[] = {1, 65, 1, 65, 128, 191};
  std::int16_t pred[2] = {0, 0};
  std::int16_t out[6];
  decodeZuvo(coded, 3, 2, 3, pred, out);
  const std::int16_t expected[] = {6, -6, 12, -12, 0, 63 * 512};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], expected[i]) << i;
  EXPECT_EQ(pred[0], 0);
  EXPECT_EQ(pred[1], 63 * 512);
}

TEST(ZuvoDecode, TrackLoopsFromItsLoopStartWithTheLoopPredictors) {
  // Mono, scale 1, L = 4, loop start 0 with loop predictor 0: the second
  // pass repeats the first exactly.
  Bytes t = handMadeHeader();
  t[5] = 1;
  t[6] = 1;
  t[12] = 4;
  t[24] = 0;
  t[28] = t[29] = t[30] = t[31] = 0;
  for (std::uint8_t b : {63, 63, 62, 1}) t.push_back(b);
  std::optional<ZuvoPcm> pcm = decodeZuvoTrack(t, 1, nullptr);
  ASSERT_TRUE(pcm);
  const std::vector<std::int16_t> pass = {1000, 2000, 2900, 2902};
  std::vector<std::int16_t> twice = pass;
  twice.insert(twice.end(), pass.begin(), pass.end());
  EXPECT_EQ(pcm->samples, twice);

  // Loop start 2 with loop predictor 512: the loop pass starts from there.
  t[24] = 2;
  t[29] = 2;
  pcm = decodeZuvoTrack(t, 2, nullptr);
  ASSERT_TRUE(pcm);
  const std::vector<std::int16_t> expected = {1000, 2000, 2900, 2902, 1412, 1414, 1412, 1414};
  EXPECT_EQ(pcm->samples, expected);
}

TEST(ZuvoLayout, DamagedLengthsAndLoopStartsAreMadeSafe) {
  struct Case {
    std::uint16_t channels;
    std::uint32_t length, loop, available;
    std::uint32_t want_length, want_loop;
  };
  const Case cases[] = {
      {2, 100, 10, 1000, 100, 10},  // intact
      {2, 100, 11, 1000, 100, 10},  // loop start inside a frame
      {2, 101, 10, 1000, 100, 10},  // half a frame at the end
      {2, 100, 100, 1000, 100, 0},  // loop start at the end
      {1, 5000, 40, 60, 60, 40},    // length beyond the file
      {1, 5000, 70, 60, 60, 0},     // loop start beyond what exists
  };
  for (const Case& c : cases) {
    ZuvoHeader h;
    h.channels = c.channels;
    h.data_length = c.length;
    h.loop_start = c.loop;
    clampZuvoLayout(h, c.available);
    EXPECT_EQ(h.data_length, c.want_length);
    EXPECT_EQ(h.loop_start, c.want_loop);
  }
}

// A test signal: two tones and a little noise, stereo, 44100 Hz.
std::vector<std::int16_t> testSignal(std::size_t frames, double amplitude) {
  std::vector<std::int16_t> s(frames * 2);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> noise(-0.02, 0.02);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = i / 44100.0;
    const double l =
        0.6 * std::sin(2 * M_PI * 440 * t) + 0.3 * std::sin(2 * M_PI * 1250 * t) + noise(rng);
    const double r =
        0.5 * std::sin(2 * M_PI * 330 * t + 1) + 0.2 * std::sin(2 * M_PI * 3100 * t) + noise(rng);
    s[2 * i] = static_cast<std::int16_t>(std::lround(amplitude * l));
    s[2 * i + 1] = static_cast<std::int16_t>(std::lround(amplitude * r));
  }
  return s;
}

TEST(ZuvoEncode, RoundTripReproducesTheSignalAndLoopsSeamlessly) {
  const std::size_t frames = 44100;
  const std::vector<std::int16_t> pcm = testSignal(frames, 20000);
  ZuvoEncodeOptions opt;
  opt.loop_start_frame = 12345;
  std::string error;
  std::optional<ZuvoEncodeResult> enc = encodeZuvo(pcm.data(), frames, 2, 44100, opt, &error);
  ASSERT_TRUE(enc) << error;
  EXPECT_GT(enc->snr_db, 30.0);
  std::optional<ZuvoPcm> dec = decodeZuvoTrack(enc->track, 1, &error);
  ASSERT_TRUE(dec) << error;
  EXPECT_EQ(dec->channels, 2);
  EXPECT_EQ(dec->rate, 44100u);
  ASSERT_EQ(dec->samples.size(), (2 * frames - opt.loop_start_frame) * 2);
  // The decoder's first pass gives the SNR the encoder claims.
  double sig = 0, err = 0;
  for (std::size_t i = 0; i < frames * 2; ++i) {
    sig += double(pcm[i]) * pcm[i];
    const double d = double(pcm[i]) - dec->samples[i];
    err += d * d;
  }
  EXPECT_NEAR(10 * std::log10(sig / err), enc->snr_db, 1e-9);
  // The loop pass is the first pass from the loop start, sample for sample.
  for (std::size_t i = opt.loop_start_frame * 2; i < frames * 2; ++i) {
    ASSERT_EQ(dec->samples[frames * 2 + i - opt.loop_start_frame * 2], dec->samples[i]) << i;
  }
}

TEST(ZuvoEncode, AbsoluteFormCatchesJumpsAndAGivenScaleIsKept) {
  // A square wave jumps further than any table step can go in one sample.
  std::vector<std::int16_t> sq(2000);
  for (std::size_t i = 0; i < sq.size(); ++i) sq[i] = (i / 100) % 2 ? 30720 : -30720;
  ZuvoEncodeOptions opt;
  opt.scale = 1;
  std::optional<ZuvoEncodeResult> enc = encodeZuvo(sq.data(), sq.size(), 1, 22050, opt, nullptr);
  ASSERT_TRUE(enc);
  EXPECT_EQ(enc->scale, 1);
  EXPECT_EQ(enc->track[5], 1);
  std::optional<ZuvoPcm> dec = decodeZuvoTrack(enc->track, 0, nullptr);
  ASSERT_TRUE(dec);
  EXPECT_EQ(dec->samples, sq);  // +-30720 are multiples of 512: coded exactly
}

TEST(ZuvoEncode, RefusesBadInput) {
  std::vector<std::int16_t> s(100);
  struct Case {
    const char* what;
    int channels;
    std::uint32_t rate;
    std::size_t frames;
    std::uint64_t loop;
    int scale;
  };
  const Case cases[] = {
      {"three channels", 3, 22050, 10, 0, 0}, {"rate 48000", 1, 48000, 10, 0, 0},
      {"no samples", 1, 22050, 0, 0, 0},      {"loop past the end", 1, 22050, 10, 10, 0},
      {"scale 256", 1, 22050, 10, 0, 256},
  };
  for (const Case& c : cases) {
    ZuvoEncodeOptions opt;
    opt.loop_start_frame = c.loop;
    opt.scale = c.scale;
    std::string error;
    EXPECT_FALSE(encodeZuvo(s.data(), c.frames, c.channels, c.rate, opt, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(ZuvoFuzz, DamagedTracksDecodeOrFailCleanly) {
  const std::vector<std::int16_t> pcm = testSignal(300, 8000);
  ZuvoEncodeOptions opt;
  opt.loop_start_frame = 100;
  const Bytes good = encodeZuvo(pcm.data(), 300, 2, 44100, opt, nullptr)->track;
  std::mt19937 rng(1234);
  for (int n = 0; n < 4000; ++n) {
    Bytes b = good;
    const int edits = 1 + rng() % 8;
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = rng() % std::min<std::size_t>(b.size(), 64);
      b[at] = static_cast<std::uint8_t>(rng());
    }
    if (rng() % 4 == 0) b.resize(rng() % b.size());
    std::optional<ZuvoPcm> dec = decodeZuvoTrack(b, 2, nullptr);
    if (dec) {
      EXPECT_LE(dec->samples.size(), 3 * (b.size() - kZuvoHeaderSize));
    }
  }
}

}  // namespace
}  // namespace velm
