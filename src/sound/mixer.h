// The engine's own mixer: a few voices of decoded sound, each resampled to
// 16-bit stereo at 44100 Hz, with a gain per voice that moves in short ramps
// so volume changes never click. The frame loop pulls mixed audio from it
// (for the SDL device or the headless WAV capture); it runs on the engine's
// thread only.
//
// Operations: play, set gain, fade out, stop, is-playing, source position,
// render.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/pcm.h"

namespace velm {

inline constexpr int kMixRate = 44100;
inline constexpr int kMixChannels = 2;
inline constexpr int kMixerVoices = 8;
// Volume changes ramp over 5 ms.
inline constexpr int kDefaultRampFrames = kMixRate / 200;

// Converts a platform volume 0-255 to a linear amplitude gain v / 255. A
// linear law keeps the voice and effect channels in step with the music
// stream's decibel law: at half settings the curve gives 20 (-22 dB) where
// the stream gives -27 dB.
float volumeToGain(int volume);
// Converts an attenuation in hundredths of a decibel (0 = full, 10000 or
// more = silent) to a linear gain.
float attenuationToGain(int hundredths_db);

struct MixerVoice {
  std::shared_ptr<const PcmSound> sound;
  std::uint32_t generation = 0;
  bool active = false;
  bool looping = false;
  std::uint64_t position = 0;    // source frames, 32.32 fixed point
  std::uint64_t step = 0;        // source frames per output frame, 32.32
  std::uint64_t loop_start = 0;  // frames
  std::int64_t delay = 0;        // output frames still to wait before starting
  float gain = 0;
  float target = 0;
  float ramp = 0;  // gain change per output frame (positive)
  bool release_at_silence = false;
  bool started = false;  // has rendered at least one frame
};

struct MixerState {
  std::array<MixerVoice, kMixerVoices> voices;
  std::uint64_t frames_mixed = 0;  // output frames rendered so far
  std::vector<float> scratch;      // working buffer of render
};

struct PlayOptions {
  bool loop = false;
  std::uint64_t loop_start_frame = 0;  // outside the sound: 0
  float gain = 1;
  std::int64_t delay_frames = 0;  // output frames of silence before the start
};

// Starts a sound on a free voice; returns its handle, or -1 when the sound
// is empty or every voice is busy.
int mixerPlay(MixerState& m, std::shared_ptr<const PcmSound> sound, const PlayOptions& options);
// Moves the voice's gain to `gain` over `ramp_frames` output frames; a voice
// that has not sounded yet takes the gain at once.
void mixerSetGain(MixerState& m, int handle, float gain, int ramp_frames = kDefaultRampFrames);
// Ramps the gain to 0 over `frames` and then releases the voice.
void mixerFadeOut(MixerState& m, int handle, int frames);
void mixerStop(MixerState& m, int handle);
// True while the voice is waiting to start or sounding.
bool mixerPlaying(const MixerState& m, int handle);
// The voice a handle names; null for a stale handle.
const MixerVoice* mixerVoice(const MixerState& m, int handle);
// Play position in frames of the source sound (0 for a stale handle).
std::uint64_t mixerPosition(const MixerState& m, int handle);
// Renders `frames` frames of interleaved stereo.
void mixerRender(MixerState& m, std::int16_t* out, std::size_t frames);

}  // namespace velm
