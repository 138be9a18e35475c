// Speed of the sound module: ZUVO decoding and Ogg Vorbis decoding as
// multiples of real time, and the mixer's cost for one 16-ms frame with the
// voice, effect, ambient loop, Ogg music and the ZUVO stream all sounding.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "sound/mixer.h"
#include "sound/ogg_vorbis.h"
#include "sound/zuvo.h"
#include "sound/zuvo_stream.h"

namespace velm {
namespace {

std::vector<std::int16_t> music(std::size_t frames, int rate) {
  std::vector<std::int16_t> s(frames * 2);
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> noise(-300, 300);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    s[2 * i] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440 * t) + noise(rng));
    s[2 * i + 1] = static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * 660 * t) + noise(rng));
  }
  return s;
}

// One second of 44100-Hz stereo per iteration; the "x real time" counter
// is seconds of audio decoded per second.
void BM_ZuvoDecode(benchmark::State& state) {
  const std::vector<std::int16_t> pcm = music(44100, 44100);
  const Bytes track = encodeZuvo(pcm.data(), 44100, 2, 44100, {}, nullptr)->track;
  std::vector<std::int16_t> out(44100 * 2);
  for (auto _ : state) {
    std::int16_t pred[2] = {0, 0};
    decodeZuvo(track.data() + kZuvoHeaderSize, 44100, 2, track[5], pred, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ZuvoDecode);

void BM_OggDecode(benchmark::State& state) {
  PcmSound pcm;
  pcm.rate = 44100;
  pcm.channels = 2;
  pcm.samples = music(44100, 44100);
  const Bytes ogg = *encodeOggVorbis(pcm, 0.4f, nullptr);
  for (auto _ : state) {
    std::optional<PcmSound> d = decodeOggVorbis(ogg, nullptr);
    benchmark::DoNotOptimize(d);
  }
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OggDecode);

// 706 frames (16 ms at 44100 Hz) with four channels and the stream playing,
// plus the stream's refill work spread over the frames.
void BM_MixerFrame(benchmark::State& state) {
  MixerState m;
  auto sound = [](int rate, int channels) {
    auto p = std::make_shared<PcmSound>();
    p->rate = rate;
    p->channels = channels;
    p->samples = music(rate * 3, rate);
    if (channels == 1) p->samples.resize(rate * 3);
    return p;
  };
  PlayOptions loop;
  loop.loop = true;
  loop.gain = 0.5f;
  mixerPlay(m, sound(44100, 2), loop);  // Ogg music
  mixerPlay(m, sound(22050, 1), loop);  // voice
  mixerPlay(m, sound(44100, 1), loop);  // effect
  mixerPlay(m, sound(32000, 2), loop);  // ambient loop
  const std::vector<std::int16_t> pcm = music(44100 * 10, 44100);
  auto track = std::make_shared<const Bytes>(
      encodeZuvo(pcm.data(), 44100 * 10, 2, 44100, {}, nullptr)->track);
  StreamState s;
  startStreamFromMemory(s, m, track, 0, {}, nullptr);
  std::vector<std::int16_t> out(706 * 2);
  for (auto _ : state) {
    serviceStream(s, m);
    mixerRender(m, out.data(), 706);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MixerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velm
