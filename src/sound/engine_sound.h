// The sound record of the Engine: the four channels and the music stream,
// and where the mixed audio goes (the SDL audio device in a window, or the
// headless player's capture that ends up in a WAV file).
//
// The engine-side operations (initSound, playVoice, ..., soundFrame and the
// audio output's openAudioOutput, audioFrame, startAudioCapture,
// finishAudioCapture) are declared with the other modules' entry points and
// work on the whole Engine; they live in sound_entry_points.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "sound/audio_output.h"
#include "sound/sound_channels.h"

namespace velm {

struct EngineSound {
  SoundState channels;
  AudioDevice device;    // the window's audio output
  AudioCapture capture;  // the headless player's audio, when asked for
  bool capturing = false;
  std::string capture_path;  // where the capture is written at the end
  // Start of the previous frame (engine clock, ms); -1 before the first.
  std::int64_t last_frame_ms = -1;
};

// The audio of one frame of the headless player: the nominal frame time, so
// a run gives the same WAV whatever the machine.
inline constexpr int kHeadlessAudioFrameMs = 16;

}  // namespace velm
