// Ogg Vorbis sound files: decoding (libvorbisfile, from memory) into
// PcmSound, and encoding PCM into an Ogg Vorbis file (libvorbisenc) for the
// tools and the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files.h"
#include "sound/pcm.h"

namespace velm {

// The longest sound a file may decode to, in frames: ten minutes at
// 48000 Hz. A file claiming more is refused rather than filling memory.
inline constexpr std::uint64_t kOggMaxFrames = 48000ull * 600;

// Decodes a whole Ogg Vorbis file held in memory. Mono and stereo files of
// 4000-192000 Hz are accepted; anything else, and any damaged stream, gives
// nullopt with a message in *error. A damaged page in the middle of an
// otherwise valid file is skipped (libvorbisfile's hole report).
std::optional<PcmSound> decodeOggVorbis(const Bytes& file, std::string* error,
                                        std::uint64_t max_frames = kOggMaxFrames);

// Encodes interleaved PCM at the given quality (-0.1 .. 1.0). A loop start
// of 0 or more is stored as the comment "LOOPSTART=<frames>".
std::optional<Bytes> encodeOggVorbis(const PcmSound& pcm, float quality, std::string* error,
                                     std::int64_t loop_start = -1);

}  // namespace velm
