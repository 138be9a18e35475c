/*
 * Mixes up to kMixerVoices decoded sounds into 16-bit stereo. Each voice steps through its source
 * in 32.32 fixed point with linear interpolation, which resamples any source rate, and its gain
 * moves toward a target by a fixed amount per frame. Voices are named by handles that pack a slot
 * with a per-slot generation, so a handle kept after its slot is reused finds nothing. mixerPlay
 * fills a free slot, the gain and fade calls set the target and ramp, and mixerRender sums the
 * active voices in float, then clamps and rounds them to 16 bits.
 */
#include "sound/mixer.h"

#include <algorithm>
#include <cmath>

namespace velm {
namespace {

// The low four bits of a handle hold the slot; the assert keeps every slot index within them.
constexpr int kSlotBits = 4;
static_assert(kMixerVoices <= (1 << kSlotBits));

MixerVoice* find(MixerState& m, int handle) {
  if (handle < 0) return nullptr;
  // A handle is generation << 4 | slot: generation 3 in slot 5 gives 53, and 53 & 15 = 5, 53 >> 4
  // = 3.
  const int slot = handle & ((1 << kSlotBits) - 1);
  if (slot >= kMixerVoices) return nullptr;
  MixerVoice& v = m.voices[slot];
  // An inactive slot, or one whose generation has moved on since the handle was made, gives null,
  // so every handle-taking call ignores stale handles.
  if (!v.active || v.generation != static_cast<std::uint32_t>(handle >> kSlotBits)) return nullptr;
  return &v;
}

const MixerVoice* find(const MixerState& m, int handle) {
  return find(const_cast<MixerState&>(m), handle);
}

// Dropping the shared pointer releases this voice's hold on the decoded samples.
void release(MixerVoice& v) {
  v.active = false;
  v.sound.reset();
}

// Adds one voice into the float stereo buffer.
void renderVoice(MixerVoice& v, float* acc, std::size_t frames) {
  const PcmSound& s = *v.sound;
  const std::size_t n = s.frames();
  const std::int16_t* data = s.samples.data();
  const bool stereo = s.channels == 2;
  // end and loop_len are in the same 32.32 units as position, so they compare and subtract
  // directly.
  const std::uint64_t end = static_cast<std::uint64_t>(n) << 32;
  const std::uint64_t loop_len = (static_cast<std::uint64_t>(n) - v.loop_start) << 32;
  std::size_t i = 0;
  // A delayed voice adds nothing for the first min(delay, frames) frames of this block: a delay of
  // 1455 over a 1024-frame block skips the whole block and leaves 431.
  if (v.delay > 0) {
    const std::size_t wait = static_cast<std::size_t>(std::min<std::int64_t>(v.delay, frames));
    v.delay -= static_cast<std::int64_t>(wait);
    i = wait;
  }
  constexpr float kScale = 1.0f / 32768.0f;
  // started turns true in the first block that reaches a sounding frame; until then mixerSetGain
  // and mixerFadeOut act at once instead of ramping.
  if (i < frames) v.started = true;
  for (; i < frames; ++i) {
    if (v.position >= end) {
      if (!v.looping) {
        release(v);
        return;
      }
      // Wraps back by whole loop lengths, so even a step larger than the loop lands inside it:
      // with loop_len 100 and an overshoot of 250, 300 is subtracted, which leaves the position 50
      // before end.
      v.position -= loop_len * ((v.position - end) / loop_len + 1);
    }
    const std::size_t idx = static_cast<std::size_t>(v.position >> 32);
    // frac is the low 32 bits scaled to [0,1), the weight given to the next frame.
    const float frac = static_cast<float>(v.position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
    std::size_t next = idx + 1;
    // At the last frame the neighbour is the loop start for a looping voice, so the wrap is
    // interpolated smoothly; otherwise it is the frame itself, so nothing is read past the end.
    if (next >= n) next = v.looping ? static_cast<std::size_t>(v.loop_start) : idx;
    float l, r;
    if (stereo) {
      const float l0 = data[2 * idx], l1 = data[2 * next];
      const float r0 = data[2 * idx + 1], r1 = data[2 * next + 1];
      l = l0 + (l1 - l0) * frac;
      r = r0 + (r1 - r0) * frac;
    } else {
      const float a = data[idx], b = data[next];
      l = r = a + (b - a) * frac;
    }
    // The gain moves by ramp each output frame and stops exactly on target.
    if (v.gain != v.target) {
      if (v.gain < v.target) {
        v.gain = std::min(v.target, v.gain + v.ramp);
      } else {
        v.gain = std::max(v.target, v.gain - v.ramp);
      }
    }
    // Samples are brought to about -1..1 here and scaled back to 16 bits in mixerRender.
    const float g = v.gain * kScale;
    acc[2 * i] += l * g;
    acc[2 * i + 1] += r * g;
    v.position += v.step;
    // Set by mixerFadeOut; a voice only set to gain 0 keeps its slot and goes on playing.
    if (v.release_at_silence && v.gain == 0 && v.target == 0) {
      release(v);
      return;
    }
  }
}

}  // namespace

// 0 gives 0 and 255 gives 1; values outside that range are clamped first.
float volumeToGain(int volume) { return static_cast<float>(std::clamp(volume, 0, 255)) / 255.0f; }

float attenuationToGain(int hundredths_db) {
  if (hundredths_db >= 10000) return 0;
  if (hundredths_db <= 0) return 1;
  // h hundredths of a decibel is h/100 dB, and the amplitude is 10^(-dB/20): 600 gives 10^-0.3,
  // about 0.50.
  return static_cast<float>(std::pow(10.0, -hundredths_db / 2000.0));
}

int mixerPlay(MixerState& m, std::shared_ptr<const PcmSound> sound, const PlayOptions& o) {
  if (!sound || sound->frames() == 0 || sound->rate <= 0 || sound->channels < 1 ||
      sound->channels > 2) {
    return -1;
  }
  for (int slot = 0; slot < kMixerVoices; ++slot) {
    MixerVoice& v = m.voices[slot];
    if (v.active) continue;
    // Generations stay within 26 bits, so generation << 4 | slot fits a positive int; 0 is
    // skipped, so every handle carries a nonzero generation.
    const std::uint32_t generation = (v.generation + 1) & 0x3FFFFFF;
    // Resetting the whole voice clears the delay, ramp, fade and started state left by the slot's
    // previous sound.
    v = MixerVoice{};
    v.generation = generation == 0 ? 1 : generation;
    v.active = true;
    v.looping = o.loop;
    // A loop start at or past the end of the sound falls back to frame 0.
    v.loop_start = o.loop_start_frame < sound->frames() ? o.loop_start_frame : 0;
    // Source frames per output frame: a 22050 Hz sound gives 0x80000000 (0.5), so each source
    // frame is used twice.
    v.step = (static_cast<std::uint64_t>(sound->rate) << 32) / kMixRate;
    v.delay = std::max<std::int64_t>(o.delay_frames, 0);
    // The gain starts equal to its target, so nothing ramps until mixerSetGain asks for it.
    v.gain = v.target = std::clamp(o.gain, 0.0f, 1.0f);
    v.sound = std::move(sound);
    return static_cast<int>(v.generation << kSlotBits) | slot;
  }
  // Every slot is busy.
  return -1;
}

void mixerSetGain(MixerState& m, int handle, float gain, int ramp_frames) {
  MixerVoice* v = find(m, handle);
  if (!v) return;
  v->target = std::clamp(gain, 0.0f, 1.0f);
  if (!v->started || ramp_frames <= 0) {
    v->gain = v->target;  // not sounding yet, or a jump was asked for
    return;
  }
  // The ramp is sized to finish in ramp_frames: going from 1 to 0.5 over 220 frames moves about
  // 0.0023 a frame. The floor keeps the step above zero.
  v->ramp = std::max(std::abs(v->target - v->gain) / static_cast<float>(ramp_frames), 1e-7f);
}

void mixerFadeOut(MixerState& m, int handle, int frames) {
  MixerVoice* v = find(m, handle);
  if (!v) return;
  // A voice that has not sounded, is already silent, or is given no frames to fade over is
  // released at once, so mixerPlaying reports it gone immediately.
  if (!v->started || v->gain == 0 || frames <= 0) {
    release(*v);
    return;
  }
  v->target = 0;
  // The step brings the gain to 0 after `frames` output frames; renderVoice then releases the
  // voice.
  v->ramp = v->gain / static_cast<float>(frames);
  v->release_at_silence = true;
}

void mixerStop(MixerState& m, int handle) {
  if (MixerVoice* v = find(m, handle)) release(*v);
}

bool mixerPlaying(const MixerState& m, int handle) { return find(m, handle) != nullptr; }

const MixerVoice* mixerVoice(const MixerState& m, int handle) { return find(m, handle); }

std::uint64_t mixerPosition(const MixerState& m, int handle) {
  const MixerVoice* v = find(m, handle);
  // The integer part of the 32.32 position, in source frames.
  return v ? v->position >> 32 : 0;
}

void mixerRender(MixerState& m, std::int16_t* out, std::size_t frames) {
  // assign zeroes the scratch buffer on every call while reusing its capacity.
  m.scratch.assign(frames * kMixChannels, 0.0f);
  for (MixerVoice& v : m.voices) {
    if (v.active) renderVoice(v, m.scratch.data(), frames);
  }
  for (std::size_t i = 0; i < frames * kMixChannels; ++i) {
    // The summed voices can exceed full scale; clamping to the int16 range keeps loud peaks from
    // wrapping around.
    const float s = std::clamp(m.scratch[i] * 32768.0f, -32768.0f, 32767.0f);
    out[i] = static_cast<std::int16_t>(std::lrint(s));
  }
  // This running count is the audio clock that effectiveMaster in sound_channels measures its
  // fade-in from.
  m.frames_mixed += frames;
}

}  // namespace velm
