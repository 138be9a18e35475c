// The music stream: plays one ZUVO track from the music archive through a
// looping four-second buffer on a mixer voice, refilled one second at a time
// behind the play position. At the end of the coded data it continues from
// the loop start with the loop predictors, so a track loops until stopped.
//
// Operations: startStream, stopStream, fadeStream, streamVolume,
// serviceStream.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sound/mixer.h"
#include "sound/zuvo.h"

namespace velm {

// The settings the stream's volume depends on.
struct StreamVolumeInputs {
  int master_volume = 255;  // G90
  int music_volume = 255;   // G91
  bool silent = false;      // window inactive or the emergency picture shown
};

inline constexpr int kStreamSegments = 4;
// Frames after a start before the first refill.
inline constexpr int kStreamStartDelay = 8;

struct StreamState {
  bool playing = false;
  ZuvoHeader header;  // layout already made safe (clampZuvoLayout)
  // Where the coded bytes come from: the open archive file, or a track held
  // in memory.
  std::shared_ptr<std::FILE> file;
  std::shared_ptr<const Bytes> memory;
  std::uint32_t bytes_per_second = 0;  // B: rate * 2 * channels
  std::uint64_t data_end = 0;          // offsets in the file or memory
  std::uint64_t loop_pos = 0;
  std::uint64_t read_pos = 0;
  std::array<std::int16_t, 2> predictors{};
  std::shared_ptr<PcmSound> buffer;  // four one-second segments, looping
  int voice = -1;                    // mixer handle of the buffer
  int next_segment = 0;
  int frames_started = 0;
  int fade = 0;  // fade-out progress 0-1000; 0 = none
  int fade_step = 0;
  std::vector<std::uint8_t> coded;  // one second of coded bytes
};

// Starts the track whose entry begins at `offset` in the file at `path`.
// Returns true (failed, with *error) when the file cannot be opened, the
// magic is wrong, the header names a format beyond the buffers, or the
// entry has no coded data; nothing plays then.
bool startStream(StreamState& s, MixerState& m, const std::string& path, std::uint64_t offset,
                 const StreamVolumeInputs& volume, std::string* error);
// The same from an archive (or a single track) held in memory.
bool startStreamFromMemory(StreamState& s, MixerState& m, std::shared_ptr<const Bytes> data,
                           std::uint64_t offset, const StreamVolumeInputs& volume,
                           std::string* error);
// Stops the buffer and closes the file; nothing when not playing.
void stopStream(StreamState& s, MixerState& m);
void fadeStream(StreamState& s, int speed);
// Sets the buffer's volume and returns it as the platform would take it: an
// attenuation in hundredths of a decibel, negative (-2 at full settings,
// -5420 at zero, -9999 silent).
int streamVolume(StreamState& s, MixerState& m, const StreamVolumeInputs& volume);
// The per-frame work: the fade, the start delay, and the refill of every
// segment the play position has left.
void serviceStream(StreamState& s, MixerState& m);

}  // namespace velm
