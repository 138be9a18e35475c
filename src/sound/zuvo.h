// ZUVO: the engine's own music format. 16-bit PCM coded as one byte per
// sample and channel against a 128-entry delta table, with a 48-byte header
// that names the loop point and the predictors to resume from there.
//
// Operations: parse and write the header, decode a run of coded frames,
// decode a whole track as the engine plays it, and encode PCM into a track.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace velm {

inline constexpr std::size_t kZuvoHeaderSize = 48;
// The player's working buffers hold four seconds of 44100-Hz stereo, so no
// track may go beyond that rate and channel count. Rates below the minimum
// are refused as damaged headers (a rate of 0 would stall the stream).
inline constexpr std::uint32_t kZuvoMaxRate = 44100;
inline constexpr std::uint32_t kZuvoMinRate = 1000;
inline constexpr int kZuvoMaxChannels = 2;

// Delta table: entries 0-63 are the positive steps, entry 64 + i is the
// negative of entry i.
inline constexpr std::array<std::int16_t, 128> kZuvoDeltaTable = [] {
  constexpr std::array<std::int16_t, 64> kSteps = {
      0,   2,   4,   6,   8,   10,  12,  15,  18,  21,  24,  28,  32,  36,  40,  44,
      49,  54,  59,  64,  70,  76,  82,  88,  95,  102, 109, 116, 124, 132, 140, 148,
      160, 170, 180, 190, 200, 210, 220, 230, 240, 255, 270, 285, 300, 320, 340, 360,
      380, 400, 425, 450, 475, 500, 525, 550, 580, 610, 650, 700, 750, 800, 900, 1000};
  std::array<std::int16_t, 128> t{};
  for (int i = 0; i < 64; ++i) {
    t[i] = kSteps[i];
    t[64 + i] = static_cast<std::int16_t>(-kSteps[i]);
  }
  return t;
}();

// The wave format block stored at offset 32 (a WAVEFORMATEX without its
// extra-size field).
struct ZuvoWaveFormat {
  std::uint16_t format_tag = 1;
  std::uint16_t channels = 0;
  std::uint32_t samples_per_second = 0;
  std::uint32_t average_bytes_per_second = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits_per_sample = 16;
};

struct ZuvoHeader {
  std::uint8_t scale = 1;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint32_t data_length = 0;  // L: coded bytes after the header
  std::uint32_t loop_start = 0;   // byte offset inside the coded data
  std::array<std::int16_t, 2> loop_predictors{};
  ZuvoWaveFormat wave;
};

// Reads the 48-byte header. Fails (nullopt, with *error set) on a short
// buffer, a wrong magic, or a channel count or rate the player cannot hold.
// data_length and loop_start are returned as stored; see clampZuvoLayout.
std::optional<ZuvoHeader> parseZuvoHeader(const std::uint8_t* data, std::size_t size,
                                          std::string* error);

// Writes the header (fields 4 and 16-23, which the player never reads, are
// zero) into out[0..47].
void writeZuvoHeader(const ZuvoHeader& header, std::uint8_t* out);

// Makes a header's data layout safe to play given the coded bytes actually
// present after the header: the length is cut to what exists and to whole
// frames, and a loop start outside the data (or not on a frame boundary)
// falls back to the nearest frame at or before it, or to 0 when it lies at
// or past the end.
void clampZuvoLayout(ZuvoHeader& header, std::uint64_t available_bytes);

// Decodes `frames` frames of interleaved coded bytes (channels bytes each)
// into 16-bit samples, advancing the per-channel predictors.
void decodeZuvo(const std::uint8_t* in, std::size_t frames, int channels, int scale,
                std::int16_t* predictors, std::int16_t* out);

// Decodes a whole track (header and data) the way the player produces it:
// one pass over the data, then `loops` further passes from the loop start
// with the loop predictors. Interleaved samples; nullopt with *error on a
// damaged header or a track without data.
struct ZuvoPcm {
  int channels = 0;
  std::uint32_t rate = 0;
  std::vector<std::int16_t> samples;
};
std::optional<ZuvoPcm> decodeZuvoTrack(const Bytes& track, int loops, std::string* error);

struct ZuvoEncodeOptions {
  int scale = 0;                       // 1-255, or 0 to choose the best
  std::uint64_t loop_start_frame = 0;  // where playback resumes after the end
};

struct ZuvoEncodeResult {
  Bytes track;        // header and coded data
  int scale = 0;      // the scale used
  double snr_db = 0;  // signal-to-noise ratio of one decoded pass
};

// Encodes interleaved 16-bit PCM. Each sample takes the table step that
// brings the predictor nearest to it, or the absolute form (multiples of
// 512) when that is nearer. Fails on channel counts other than 1 or 2, rates
// outside the player's range, a loop start past the end, or data longer
// than the 32-bit length field can hold.
std::optional<ZuvoEncodeResult> encodeZuvo(const std::int16_t* samples, std::size_t frames,
                                           int channels, std::uint32_t rate,
                                           const ZuvoEncodeOptions& options, std::string* error);

}  // namespace velm
