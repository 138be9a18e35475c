// Where the mixed audio goes: the platform's audio sink (the SDL audio device
// in a window, the headless player's capture). The mixer runs on the engine's
// thread and is pulled once a frame.
//
// Operations: pullAudio.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "sound/mixer.h"

namespace velm {

static_assert(kAudioRate == kMixRate && kAudioChannels == kMixChannels,
              "the platform takes the audio as the mixer makes it");

// Mixes the sample frames the sink says are due into `chunk` and writes them
// to the sink.
void pullAudio(AudioSink& sink, MixerState& m, std::vector<std::int16_t>& chunk);

}  // namespace velm
