// RIFF WAVE files of PCM samples: the headless player's audio capture and
// the music tool's input and output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sound/pcm.h"

namespace velm {

// A 44-byte header and the samples as 16-bit PCM.
Bytes encodeWav(const std::vector<std::int16_t>& samples, int rate, int channels);
// Writes the file atomically; true on failure.
bool writeWav(const std::string& path, const std::vector<std::int16_t>& samples, int rate,
              int channels);
// Reads 8- or 16-bit integer PCM (plain or extensible format) of one or two
// channels. Damaged or other files give nullopt with *error. A data chunk
// longer than the file is cut to what exists.
std::optional<PcmSound> parseWav(const Bytes& file, std::string* error);

}  // namespace velm
