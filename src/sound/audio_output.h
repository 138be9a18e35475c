// Where the mixed audio goes: the SDL audio device in a window, or a capture
// buffer in the headless player that is written out as a WAV file. Both pull
// from the mixer on the engine's thread once a frame.
//
// Operations: openAudioDevice, pumpAudio, closeAudioDevice (SDL);
// captureAudio, writeCapturedWav (headless).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sound/mixer.h"

namespace velm {

// The SDL audio device, fed with SDL_QueueAudio.
struct AudioDevice {
  std::uint32_t id = 0;  // SDL_AudioDeviceID; 0 = not open
  bool open = false;
  std::uint64_t silent_ms = 0;  // time mixed and dropped while no device is open
  std::uint64_t silent_frames = 0;
  std::vector<std::int16_t> chunk;
};

// How much audio the device is kept ahead by: enough for a slow frame.
inline constexpr int kQueueAheadMs = 80;

// Opens the default output for 16-bit stereo at 44100 Hz. When no device can
// be opened (a machine without a sound card), prints one warning on stderr
// and returns true; the player then runs silently.
bool openAudioDevice(AudioDevice& d);
// Once a frame: tops the device's queue up to kQueueAheadMs of mixed audio.
// Without a device the mixer still advances by `elapsed_ms` (and the sound
// is dropped), so voices end and the music stream moves on as if heard.
void pumpAudio(AudioDevice& d, MixerState& m, int elapsed_ms);
void closeAudioDevice(AudioDevice& d);

// The headless player's capture: every frame mixes the audio of the time
// that passed, exactly, however the milliseconds divide.
struct AudioCapture {
  std::vector<std::int16_t> samples;  // interleaved stereo at kMixRate
  std::uint64_t ms = 0;               // time captured so far
};

void captureAudio(AudioCapture& c, MixerState& m, int elapsed_ms);
// Writes the captured audio as a 16-bit stereo WAV file; true on failure.
bool writeCapturedWav(const AudioCapture& c, const std::string& path);

}  // namespace velm
