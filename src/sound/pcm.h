// Decoded sound in memory, the unit the mixer plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velm {

// Interleaved 16-bit samples of one or two channels at any rate; the mixer
// resamples to its output rate.
struct PcmSound {
  int rate = 44100;
  int channels = 2;
  std::vector<std::int16_t> samples;
  // Loop start in frames read from the file's own tags (Ogg "LOOPSTART"
  // comment), or -1 when the file names none.
  std::int64_t tagged_loop_start = -1;

  std::size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

}  // namespace velm
