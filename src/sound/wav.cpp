/*
 * Builds a RIFF WAVE image with a 44-byte header from 16-bit samples, and reads integer PCM back
 * out of one. encodeWav writes the RIFF header, a 16-byte fmt chunk and one data chunk through the
 * little-endian put helpers, and writeWav hands that image to writeFileAtomic. parseWav walks the
 * chunks after the 12-byte RIFF header, needs a fmt chunk before the data chunk, and returns at
 * the first data chunk, widening 8-bit samples to 16 bits.
 */
#include "sound/wav.h"

#include <cstring>

namespace velm {
namespace {

// RIFF fields are little-endian, low byte first; get16 and get32 read them back in the same order.
void put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void setError(std::string* error, const char* text) {
  if (error) *error = text;
}

}  // namespace

Bytes encodeWav(const std::vector<std::int16_t>& samples, int rate, int channels) {
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  Bytes b;
  b.reserve(44 + data_bytes);
  // Tags go in byte by byte: GCC 12 at -O3 misreads a range insert into the
  // reserved vector as an overflow.
  for (char c : {'R', 'I', 'F', 'F'}) b.push_back(static_cast<std::uint8_t>(c));
  // The RIFF size counts everything after this field: 4 bytes for "WAVE", 24 for the fmt chunk, 8
  // for the data chunk header, then the samples.
  put32(b, 36 + data_bytes);
  for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) b.push_back(static_cast<std::uint8_t>(c));
  put32(b, 16);
  put16(b, 1);
  put16(b, static_cast<std::uint16_t>(channels));
  put32(b, static_cast<std::uint32_t>(rate));
  // Bytes per second and bytes per frame for 16-bit samples: 44100 Hz stereo gives 176400 and 4.
  put32(b, static_cast<std::uint32_t>(rate * 2 * channels));
  put16(b, static_cast<std::uint16_t>(2 * channels));
  put16(b, 16);
  for (char c : {'d', 'a', 't', 'a'}) b.push_back(static_cast<std::uint8_t>(c));
  put32(b, data_bytes);
  // The cast keeps the two's-complement bits, so -1 is written as FF FF.
  for (std::int16_t s : samples) put16(b, static_cast<std::uint16_t>(s));
  return b;
}

bool writeWav(const std::string& path, const std::vector<std::int16_t>& samples, int rate,
              int channels) {
  return writeFileAtomic(path, encodeWav(samples, rate, channels));
}

std::optional<PcmSound> parseWav(const Bytes& file, std::string* error) {
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
      std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
    setError(error, "not a RIFF WAVE file");
    return std::nullopt;
  }
  bool have_format = false;
  int channels = 0, bits = 0;
  std::uint32_t rate = 0;
  std::size_t pos = 12;
  // Each chunk is a 4-byte id and a 32-bit size, then the body; chunks other than fmt and data are
  // skipped.
  while (file.size() - pos >= 8) {
    const std::uint8_t* chunk = file.data() + pos;
    const std::uint32_t size = get32(chunk + 4);
    const std::size_t body = pos + 8;
    const std::size_t avail = file.size() - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || avail < 16) break;
      std::uint16_t tag = get16(chunk + 8);
      channels = get16(chunk + 10);
      rate = get32(chunk + 12);
      bits = get16(chunk + 22);
      // In the extensible format the real tag is the first two bytes of the sub-format GUID, 24
      // bytes into the body.
      if (tag == 0xFFFE && size >= 40 && avail >= 40) tag = get16(chunk + 32);  // sub-format
      if (tag != 1) {
        setError(error, "WAVE file is not integer PCM");
        return std::nullopt;
      }
      if (channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate == 0 || rate > 192000) {
        setError(error, "WAVE file must be 8- or 16-bit mono or stereo up to 192000 Hz");
        return std::nullopt;
      }
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!have_format) break;
      const std::size_t bytes = std::min<std::size_t>(size, avail);
      const std::size_t width = bits / 8;
      // Frames round down, so a trailing partial frame is dropped: 7 bytes of 16-bit stereo give 1
      // frame.
      const std::size_t frames = bytes / (width * channels);
      PcmSound pcm;
      pcm.rate = static_cast<int>(rate);
      pcm.channels = channels;
      pcm.samples.resize(frames * channels);
      const std::uint8_t* d = file.data() + body;
      for (std::size_t i = 0; i < pcm.samples.size(); ++i) {
        pcm.samples[i] = width == 2 ? static_cast<std::int16_t>(get16(d + 2 * i))
                                    : static_cast<std::int16_t>((d[i] - 128) * 256);
      }
      return pcm;
    }
    if (size > avail) break;
    // Bodies are padded to an even length, so an odd size skips one more byte.
    pos = body + size + (size & 1);
  }
  setError(error, "WAVE file has no format or data chunk");
  return std::nullopt;
}

}  // namespace velm
