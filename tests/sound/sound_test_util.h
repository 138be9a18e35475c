// Helpers shared by the sound tests: synthetic sounds and level measures.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/pcm.h"

namespace velm::testing {

// A sine of `frames` frames at `hz`, `amplitude` peak, on every channel.
inline PcmSound sine(int rate, int channels, std::size_t frames, double hz, double amplitude) {
  PcmSound p;
  p.rate = rate;
  p.channels = channels;
  p.samples.resize(frames * channels);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto v =
        static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    for (int c = 0; c < channels; ++c) p.samples[i * channels + c] = v;
  }
  return p;
}

// A constant level, which makes gains easy to read off the mix.
inline std::shared_ptr<PcmSound> constant(int rate, int channels, std::size_t frames,
                                          std::int16_t v) {
  auto p = std::make_shared<PcmSound>();
  p->rate = rate;
  p->channels = channels;
  p->samples.assign(frames * channels, v);
  return p;
}

// Root mean square of the left channel of interleaved stereo in [from, to).
inline double rmsLeft(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += double(s[2 * i]) * s[2 * i];
  return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

}  // namespace velm::testing
