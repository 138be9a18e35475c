/*
 * Opens an SDL audio device in queue mode and tops it up from the mixer once a frame. When no
 * device opens, the mixer is still rendered in step with elapsed time and the audio is discarded,
 * so sounds advance and end on time.
 */
#include <SDL.h>

#include <cstdio>

#include "sound/audio_output.h"

namespace velm {

// Returns false when the device opened. A missing audio subsystem or device only prints a warning
// and returns true, leaving the device closed.
bool openAudioDevice(AudioDevice& d) {
  // Closing first means a repeated open starts from a closed, reset device.
  closeAudioDevice(d);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "velm: warning: no audio output (%s); playing silently\n", SDL_GetError());
    return true;
  }
  SDL_AudioSpec want{};
  want.freq = kMixRate;
  want.format = AUDIO_S16LSB;
  want.channels = kMixChannels;
  want.samples = 1024;
  want.callback = nullptr;  // fed with SDL_QueueAudio from the frame loop
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    std::fprintf(stderr, "velm: warning: no audio output (%s); playing silently\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return true;
  }
  d.id = id;
  d.open = true;
  // A newly opened SDL device starts paused; this starts playback.
  SDL_PauseAudioDevice(id, 0);
  return false;
}

void pumpAudio(AudioDevice& d, MixerState& m, int elapsed_ms) {
  if (!d.open) {
    if (elapsed_ms <= 0) return;
    d.silent_ms += static_cast<std::uint64_t>(elapsed_ms);
    const std::uint64_t due = d.silent_ms * kMixRate / 1000;
    if (due <= d.silent_frames) return;
    const std::size_t frames = static_cast<std::size_t>(due - d.silent_frames);
    d.chunk.resize(frames * kMixChannels);
    mixerRender(m, d.chunk.data(), frames);
    d.silent_frames = due;
    return;
  }
  // Queued bytes become frames at 2 bytes per sample times kMixChannels.
  const std::uint32_t queued_frames = SDL_GetQueuedAudioSize(d.id) / (2 * kMixChannels);
  // Keeps about kQueueAheadMs of audio queued; only the shortfall is mixed, so the mixer never
  // runs further ahead than that.
  const std::uint32_t target = kMixRate * kQueueAheadMs / 1000;
  if (queued_frames >= target) return;
  const std::size_t frames = target - queued_frames;
  d.chunk.resize(frames * kMixChannels);
  mixerRender(m, d.chunk.data(), frames);
  SDL_QueueAudio(d.id, d.chunk.data(), static_cast<std::uint32_t>(d.chunk.size() * 2));
}

void closeAudioDevice(AudioDevice& d) {
  if (d.open) {
    SDL_CloseAudioDevice(d.id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  // Resets to a closed device, including the silent-mode time and frame counters.
  d = AudioDevice{};
}

}  // namespace velm
