#include "sound/zuvo_stream.h"

#include <gtest/gtest.h>

#include <random>

namespace velm {
namespace {

// A track of `frames` frames whose coded bytes all step by +2 (byte 1,
// scale 1) except at every multiple of 1000 frames, where byte 128 sets the
// predictor to 0: decoded, frame k holds 2 * (k mod 1000).
Bytes makeTrack(std::uint32_t rate, int channels, std::uint32_t frames, std::uint32_t loop_frame,
                std::int16_t loop_pred = 0) {
  Bytes t(kZuvoHeaderSize);
  ZuvoHeader h;
  h.scale = 1;
  h.channels = static_cast<std::uint16_t>(channels);
  h.rate = rate;
  h.data_length = frames * channels;
  h.loop_start = loop_frame * channels;
  h.loop_predictors = {loop_pred, loop_pred};
  writeZuvoHeader(h, t.data());
  for (std::uint32_t f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) t.push_back(f % 1000 == 0 ? 128 : 1);
  }
  return t;
}

std::int16_t bufferAt(const StreamState& s, std::size_t frame, int channel = 0) {
  return s.buffer->samples[frame * s.header.channels + channel];
}

void renderFrames(MixerState& m, std::size_t frames) {
  std::vector<std::int16_t> out(frames * 2);
  mixerRender(m, out.data(), frames);
}

TEST(ZuvoStream, MonoAt22050UsesOneSecondSegmentsAndWaitsEightFrames) {
  MixerState m;
  StreamState s;
  auto data = std::make_shared<const Bytes>(makeTrack(22050, 1, 22050 * 10, 0));
  ASSERT_FALSE(startStreamFromMemory(s, m, data, 0, {}, nullptr));
  EXPECT_EQ(s.bytes_per_second, 44100u);
  EXPECT_EQ(s.buffer->samples.size() * 2, 176400u);  // the buffer in bytes
  EXPECT_EQ(s.read_pos, kZuvoHeaderSize + 88200);    // four seconds read at the start
  // Play past the first second: nothing is refilled during the first frames.
  renderFrames(m, 44100 + 100);
  for (int i = 0; i < 7; ++i) serviceStream(s, m);
  EXPECT_EQ(s.next_segment, 0);
  serviceStream(s, m);  // the eighth frame
  EXPECT_EQ(s.next_segment, 1);
  EXPECT_EQ(s.read_pos, kZuvoHeaderSize + 88200 + 22050);  // one refill: 22050 coded bytes
  // The refilled segment 0 holds second 4 of the track: frame 88200 is a
  // multiple of 1000 plus 200, so it decodes to 2 * 200.
  EXPECT_EQ(bufferAt(s, 0), 400);
}

TEST(ZuvoStream, WrapsToTheLoopStartWithTheLoopPredictors) {
  // Ten seconds, loop start 0 with the header's predictors 0: the fill after
  // the end starts again with the first frame's value.
  MixerState m;
  StreamState s;
  auto data = std::make_shared<const Bytes>(makeTrack(22050, 2, 22050 * 5, 0));
  ASSERT_FALSE(startStreamFromMemory(s, m, data, 0, {}, nullptr));
  for (int i = 0; i < 8; ++i) serviceStream(s, m);
  renderFrames(m, 44100 + 10);  // one second of output
  serviceStream(s, m);
  EXPECT_EQ(s.next_segment, 1);  // second 4 written: the data's fifth and last second
  renderFrames(m, 44100);
  serviceStream(s, m);
  EXPECT_EQ(s.next_segment, 2);  // second 5: the first second again
  EXPECT_EQ(bufferAt(s, 22050, 0), 0);
  EXPECT_EQ(bufferAt(s, 22050, 1), 0);
  EXPECT_EQ(bufferAt(s, 22050 + 5, 1), 10);

  // A loop start in the middle with predictor 700: the wrap continues from
  // 700 (frame 1500 codes byte 1, adding 2).
  StreamState t;
  auto data2 = std::make_shared<const Bytes>(makeTrack(22050, 1, 22050 * 4 + 10, 1500, 700));
  ASSERT_FALSE(startStreamFromMemory(t, m, data2, 0, {}, nullptr));
  for (int i = 0; i < 8; ++i) serviceStream(t, m);
  renderFrames(m, 44100 + 10);
  serviceStream(t, m);  // fills second 4, which holds the last 10 frames then the loop
  EXPECT_EQ(t.buffer->samples[10], 702);
  EXPECT_EQ(t.read_pos, kZuvoHeaderSize + 1500 + 22050 - 10);
}

TEST(ZuvoStream, ShortTracksLoopInsideTheFirstFill) {
  MixerState m;
  StreamState s;
  // 0.5 s, loop start 0: the four seconds are eight copies of the track.
  auto data = std::make_shared<const Bytes>(makeTrack(22050, 1, 11025, 0));
  ASSERT_FALSE(startStreamFromMemory(s, m, data, 0, {}, nullptr));
  for (std::size_t f = 0; f < 11025; ++f) {
    ASSERT_EQ(bufferAt(s, f), bufferAt(s, f + 11025 * 7)) << f;
  }
}

TEST(ZuvoStream, VolumeAttenuation) {
  MixerState m;
  StreamState s;
  struct Case {
    int master, music;
    bool silent;
    int fade;
    int expected;
  };
  const Case cases[] = {
      {255, 255, false, 0, -2}, {0, 0, false, 0, -5420},     {255, 255, true, 0, -9999},
      {0, 0, true, 500, -9999}, {128, 255, false, 0, -2700}, {0, 0, false, 500, -8130},
  };
  for (const Case& c : cases) {
    s.fade = c.fade;
    EXPECT_EQ(streamVolume(s, m, {c.master, c.music, c.silent}), c.expected);
  }
}

TEST(ZuvoStream, FadeOfSpeedTenStopsAfterAHundredFrames) {
  MixerState m;
  StreamState s;
  auto data = std::make_shared<const Bytes>(makeTrack(44100, 2, 44100 * 6, 0));
  ASSERT_FALSE(startStreamFromMemory(s, m, data, 0, {0, 0, false}, nullptr));
  fadeStream(s, 10);
  std::vector<int> volumes;
  int frames = 0;
  while (s.playing && frames < 200) {
    serviceStream(s, m);
    ++frames;
    if (s.playing) volumes.push_back(streamVolume(s, m, {0, 0, false}));
  }
  EXPECT_EQ(frames, 100);  // fade 20, 30, ... 1000 play; 1010 stops
  ASSERT_EQ(volumes.size(), 99u);
  // extra = 5420 * fade / 1000 grows linearly with the fade.
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    const int fade = 10 * (static_cast<int>(i) + 2);
    EXPECT_EQ(volumes[i], -(5420 + 5420 * fade / 1000)) << i;
  }
}

TEST(ZuvoStream, RestartBeginsTheNewTrackFromItsStart) {
  MixerState m;
  StreamState s;
  auto data = std::make_shared<const Bytes>(makeTrack(22050, 1, 22050 * 10, 0));
  ASSERT_FALSE(startStreamFromMemory(s, m, data, 0, {}, nullptr));
  for (int i = 0; i < 8; ++i) serviceStream(s, m);
  renderFrames(m, 44100 * 3);
  serviceStream(s, m);
  stopStream(s, m);
  EXPECT_FALSE(s.playing);
  ASSERT_FALSE(startStreamFromMemory(s, m, data, 0, {}, nullptr));
  EXPECT_EQ(mixerPosition(m, s.voice), 0u);
  EXPECT_EQ(s.next_segment, 0);
  EXPECT_EQ(s.frames_started, 0);
  EXPECT_EQ(s.read_pos, kZuvoHeaderSize + 88200);
  EXPECT_EQ(bufferAt(s, 0), 0);
  EXPECT_EQ(bufferAt(s, 1), 2);
}

TEST(ZuvoStream, RefusesWhatCannotPlay) {
  MixerState m;
  StreamState s;
  struct Case {
    const char* what;
    Bytes data;
  };
  Bytes wide = makeTrack(22050, 1, 100, 0);
  wide[8] = 0x80;  // 48000 Hz
  wide[9] = 0xBB;
  Bytes magic = makeTrack(22050, 1, 100, 0);
  const Bytes header_only(magic.begin(), magic.begin() + kZuvoHeaderSize);
  magic[0] = 'X';
  const Case cases[] = {{"48000 Hz", wide},
                        {"wrong magic", magic},
                        {"header only", header_only},
                        {"nothing", Bytes{}}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_TRUE(startStreamFromMemory(s, m, std::make_shared<const Bytes>(c.data), 0, {}, &error))
        << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_FALSE(s.playing) << c.what;
    serviceStream(s, m);  // harmless when nothing plays
  }
  std::string error;
  EXPECT_TRUE(startStream(s, m, "/nonexistent/vl_bgm.vlm", 0, {}, &error));
  EXPECT_FALSE(error.empty());
}

TEST(ZuvoStreamFuzz, DamagedTracksPlayOrFailCleanly) {
  const Bytes good = makeTrack(8000, 2, 3000, 1000, 5);
  std::mt19937 rng(5);
  for (int n = 0; n < 2000; ++n) {
    Bytes b = good;
    for (int e = 0; e < 4; ++e) b[rng() % 64] = static_cast<std::uint8_t>(rng());
    if (rng() % 3 == 0) b.resize(rng() % b.size());
    MixerState m;
    StreamState s;
    if (startStreamFromMemory(s, m, std::make_shared<const Bytes>(b), 0, {}, nullptr)) continue;
    for (int f = 0; f < 12; ++f) {
      renderFrames(m, 5000);
      serviceStream(s, m);
    }
    EXPECT_TRUE(s.playing);
  }
}

}  // namespace
}  // namespace velm
