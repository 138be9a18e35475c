/*
 * Mixes exactly the frames the sink reports as due into a reused chunk and writes them to the
 * sink; when none are due, nothing is mixed.
 */
#include "sound/audio_output.h"

namespace velm {

void pullAudio(AudioSink& sink, MixerState& m, std::vector<std::int16_t>& chunk) {
  const std::size_t frames = sink.audioFramesDue();
  if (frames == 0) return;
  chunk.resize(frames * kMixChannels);
  mixerRender(m, chunk.data(), frames);
  sink.writeAudio(chunk.data(), frames);
}

}  // namespace velm
