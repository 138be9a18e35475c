/*
 * Renders the mixer in step with elapsed time into an in-memory capture, then writes that capture
 * out as a WAV file at the mixer's rate and channel count.
 */
#include "sound/audio_output.h"
#include "sound/wav.h"

namespace velm {

void captureAudio(AudioCapture& c, MixerState& m, int elapsed_ms) {
  if (elapsed_ms <= 0) return;
  c.ms += static_cast<std::uint64_t>(elapsed_ms);
  // The due count comes from the total time, not from each call: 15 ms then 15 ms gives 661, then
  // 1323, so no rounding loss builds up.
  const std::uint64_t due = c.ms * kMixRate / 1000;
  const std::uint64_t have = c.samples.size() / kMixChannels;
  if (due <= have) return;
  const std::size_t frames = static_cast<std::size_t>(due - have);
  c.samples.resize(c.samples.size() + frames * kMixChannels);
  mixerRender(m, c.samples.data() + have * kMixChannels, frames);
}

bool writeCapturedWav(const AudioCapture& c, const std::string& path) {
  return writeWav(path, c.samples, kMixRate, kMixChannels);
}

}  // namespace velm
