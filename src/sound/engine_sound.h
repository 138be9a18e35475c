// The sound record of the Engine: the four channels and the music stream.
// The mixed audio goes to the platform's audio sink.
//
// The engine-side operations (initSound, playVoice, ..., soundFrame and the
// audio output's openAudioOutput and audioFrame) are declared with the other
// modules' entry points and work on the whole Engine; they live in
// sound_entry_points.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/sound_channels.h"

namespace velm {

struct EngineSound {
  SoundState channels;
  std::vector<std::int16_t> chunk;  // the audio mixed for the sink this frame
};

}  // namespace velm
