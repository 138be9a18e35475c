/*
 * Tests the software mixer, its gain laws and the Ogg Vorbis codec. Each mixer test starts sounds
 * on a MixerState with mixerPlay, which returns a handle or -1 when it refuses. It then renders
 * interleaved stereo frames and checks the samples, whether the handle still plays, and its
 * position. The Vorbis tests round-trip a sine with a loop tag, refuse input that is not Ogg, and
 * feed 2000 randomly damaged files to the decoder under a frame limit, which must either decode
 * within that limit or fail with an error.
 */
#include "sound/mixer.h"

#include <gtest/gtest.h>

#include <random>

#include "sound/ogg_vorbis.h"
#include "sound_test_util.h"

namespace velm {
namespace {

using testing::constant;
using testing::rmsLeft;
using testing::sine;

// Output is stereo, so frames * 2 samples are allocated, all starting at zero.
std::vector<std::int16_t> render(MixerState& m, std::size_t frames) {
  std::vector<std::int16_t> out(frames * 2);
  mixerRender(m, out.data(), frames);
  return out;
}

TEST(Mixer, PlaysStereoAtTheOutputRateSampleForSample) {
  MixerState m;
  auto s = std::make_shared<PcmSound>();
  s->rate = 44100;
  s->channels = 2;
  for (int i = 0; i < 10; ++i) {
    s->samples.push_back(static_cast<std::int16_t>(i * 100));
    s->samples.push_back(static_cast<std::int16_t>(-i * 100));
  }
  const int h = mixerPlay(m, s, {});
  ASSERT_GE(h, 0);
  // Two frames more than the 10 of the sound, so the first frame after its end can be checked.
  const std::vector<std::int16_t> out = render(m, 12);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(out[2 * i], i * 100);
    EXPECT_EQ(out[2 * i + 1], -i * 100);
  }
  EXPECT_EQ(out[20], 0);  // ended: silence, voice released
  EXPECT_FALSE(mixerPlaying(m, h));
}

TEST(Mixer, ResamplesMonoToBothChannels) {
  MixerState m;
  auto s = std::make_shared<PcmSound>();
  s->rate = 22050;
  s->channels = 1;
  // At 22050 Hz every source frame becomes two output frames, with linear midpoints in between: 0
  // and 1000 give 500. Only 6 frames are checked, so none lies past the last source sample.
  s->samples = {0, 1000, 2000, 3000};
  mixerPlay(m, s, {});
  const std::vector<std::int16_t> out = render(m, 6);
  const std::int16_t expected[] = {0, 500, 1000, 1500, 2000, 2500};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(out[2 * i], expected[i]) << i;
    EXPECT_EQ(out[2 * i + 1], expected[i]) << i;
  }
}

TEST(Mixer, LoopsFromTheLoopStartAndWaitsOutItsDelay) {
  MixerState m;
  auto s = std::make_shared<PcmSound>();
  s->rate = 44100;
  s->channels = 1;
  s->samples = {10, 20, 30, 40};
  PlayOptions o;
  o.loop = true;
  o.loop_start_frame = 2;
  o.delay_frames = 3;
  const int h = mixerPlay(m, s, o);
  const std::vector<std::int16_t> out = render(m, 11);
  // Three silent delay frames come first, then all four samples, then frames 2 and 3 (30, 40)
  // repeat.
  const std::int16_t expected[] = {0, 0, 0, 10, 20, 30, 40, 30, 40, 30, 40};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(out[2 * i], expected[i]) << i;
  EXPECT_TRUE(mixerPlaying(m, h));
  // After 11 output frames the read position stands at the end, 4, and it goes back to the loop
  // start only when the next frame is mixed.
  EXPECT_EQ(mixerPosition(m, h), 4u);  // wraps to 2 at the next frame
}

TEST(Mixer, GainsRampAndFadeOutReleases) {
  MixerState m;
  const int h = mixerPlay(m, constant(44100, 2, 100000, 10000), {});
  EXPECT_EQ(render(m, 1)[0], 10000);
  // 51 / 255 = 0.2, ramped over 100 frames: by frame 50 the level lies between 10000 and 2000, and
  // by frame 150 it is 10000 × 0.2 = 2000.
  mixerSetGain(m, h, volumeToGain(51), 100);  // 51 / 255 = 0.2
  std::vector<std::int16_t> out = render(m, 200);
  EXPECT_LT(out[2 * 50], 10000);
  EXPECT_GT(out[2 * 50], 2000);
  EXPECT_EQ(out[2 * 150], 2000);
  // The fade takes the level down to 0 within 100 frames and then frees the voice.
  mixerFadeOut(m, h, 100);
  out = render(m, 200);
  EXPECT_GT(out[2 * 10], 0);
  EXPECT_EQ(out[2 * 150], 0);
  EXPECT_FALSE(mixerPlaying(m, h));
  // A stale handle touches nothing, even after its slot is reused.
  const int h2 = mixerPlay(m, constant(44100, 2, 100, 500), {});
  mixerStop(m, h);
  EXPECT_TRUE(mixerPlaying(m, h2));
  EXPECT_NE(h, h2);
}

TEST(Mixer, SumsVoicesAndClipsInsteadOfWrapping) {
  MixerState m;
  // 30000 + 30000 = 60000 is clamped to 32767, and the negative pair is clamped to -32768, instead
  // of wrapping round.
  mixerPlay(m, constant(44100, 2, 10, 30000), {});
  mixerPlay(m, constant(44100, 2, 10, 30000), {});
  EXPECT_EQ(render(m, 1)[0], 32767);
  MixerState q;
  mixerPlay(q, constant(44100, 2, 10, -30000), {});
  mixerPlay(q, constant(44100, 2, 10, -30000), {});
  EXPECT_EQ(render(q, 1)[0], -32768);
}

TEST(Mixer, RefusesEmptySoundsAndRunsOutOfVoicesCleanly) {
  MixerState m;
  EXPECT_EQ(mixerPlay(m, nullptr, {}), -1);
  EXPECT_EQ(mixerPlay(m, std::make_shared<PcmSound>(), {}), -1);
  // Every voice can be filled, and one more sound is then refused with -1.
  for (int i = 0; i < kMixerVoices; ++i) EXPECT_GE(mixerPlay(m, constant(44100, 1, 10, 1), {}), 0);
  EXPECT_EQ(mixerPlay(m, constant(44100, 1, 10, 1), {}), -1);
}

TEST(Gains, VolumeAndAttenuationLaws) {
  // Volume is linear over 0 to 255 and clamped outside it. Attenuation is in hundredths of a dB:
  // 600 means -6 dB, a gain of about 0.501, and 10000 gives exactly 0.
  EXPECT_FLOAT_EQ(volumeToGain(255), 1.0f);
  EXPECT_FLOAT_EQ(volumeToGain(0), 0.0f);
  EXPECT_FLOAT_EQ(volumeToGain(300), 1.0f);
  EXPECT_FLOAT_EQ(volumeToGain(-4), 0.0f);
  EXPECT_NEAR(attenuationToGain(600), 0.5012, 1e-3);  // -6 dB
  EXPECT_FLOAT_EQ(attenuationToGain(0), 1.0f);
  EXPECT_FLOAT_EQ(attenuationToGain(10000), 0.0f);
  EXPECT_LT(attenuationToGain(9999), 2e-5f);
}

TEST(OggVorbis, EncodesAndDecodesWithItsLoopTag) {
  const PcmSound src = sine(22050, 1, 22050, 440, 12000);
  std::string error;
  // The last argument is a loop start of 1234 frames, which the decoder returns as
  // tagged_loop_start.
  std::optional<Bytes> ogg = encodeOggVorbis(src, 0.5f, &error, 1234);
  ASSERT_TRUE(ogg) << error;
  std::optional<PcmSound> dec = decodeOggVorbis(*ogg, &error);
  ASSERT_TRUE(dec) << error;
  EXPECT_EQ(dec->rate, 22050);
  EXPECT_EQ(dec->channels, 1);
  EXPECT_EQ(dec->frames(), src.frames());
  EXPECT_EQ(dec->tagged_loop_start, 1234);
  // Lossy, but the level and the waveform survive.
  double err = 0, sig = 0;
  for (std::size_t i = 0; i < src.samples.size(); ++i) {
    sig += double(src.samples[i]) * src.samples[i];
    err += std::pow(double(src.samples[i]) - dec->samples[i], 2);
  }
  // The signal must stand more than 20 dB above the coding error, taken sample by sample.
  EXPECT_GT(10 * std::log10(sig / err), 20.0);

  // The frame limit refuses long files before decoding them.
  EXPECT_FALSE(decodeOggVorbis(*ogg, &error, 1000));
  EXPECT_FALSE(error.empty());
}

TEST(OggVorbis, RefusesWhatIsNotOgg) {
  std::string error;
  EXPECT_FALSE(decodeOggVorbis(Bytes{}, &error));
  EXPECT_FALSE(decodeOggVorbis(Bytes(1000, 0x4F), &error));
  EXPECT_FALSE(error.empty());
}

TEST(OggVorbisFuzz, DamagedFilesDecodeOrFailCleanly) {
  const PcmSound src = sine(8000, 2, 2000, 300, 8000);
  const Bytes good = *encodeOggVorbis(src, 0.1f, nullptr);
  std::mt19937 rng(99);
  for (int n = 0; n < 2000; ++n) {
    Bytes b = good;
    // Between 1 and 6 random bytes are overwritten, and one case in five is also cut to a random
    // length, possibly zero.
    const int edits = 1 + rng() % 6;
    for (int e = 0; e < edits; ++e) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
    if (rng() % 5 == 0) b.resize(rng() % b.size());
    std::string error;
    // Under a limit of 48000 frames, any successful decode must stay within that limit and have 1
    // or 2 channels.
    std::optional<PcmSound> dec = decodeOggVorbis(b, &error, 48000);
    if (dec) {
      EXPECT_LE(dec->frames(), 48000u);
      EXPECT_TRUE(dec->channels == 1 || dec->channels == 2);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

}  // namespace
}  // namespace velm
