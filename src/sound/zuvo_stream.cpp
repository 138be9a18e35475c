/*
 * Streams one ZUVO track, read from a file or from bytes in memory, through a looping buffer of
 * kStreamSegments one-second segments on a mixer voice. start reads and clamps the header, fills
 * every segment and starts the voice. After a start delay, serviceStream refills each segment the
 * play position has left. fillSegment carries read_pos, the predictors and the coded scratch
 * buffer from call to call, so segments must be filled in play order. A failed start leaves the
 * state at its defaults and returns true.
 */
#include "sound/zuvo_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"

namespace velm {
namespace {

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Reads up to n bytes at an absolute offset of the source; returns the count.
std::size_t readAt(StreamState& s, std::uint64_t pos, std::uint8_t* dst, std::size_t n) {
  if (s.memory) {
    if (pos >= s.memory->size()) return 0;
    const std::size_t k =
        static_cast<std::size_t>(std::min<std::uint64_t>(n, s.memory->size() - pos));
    std::memcpy(dst, s.memory->data() + pos, k);
    return k;
  }
  // Each call seeks to its own offset, so a read never depends on where the last one left the
  // file; a failed seek reads nothing, which fillSegment treats like a file cut short.
  if (!s.file || fseeko(s.file.get(), static_cast<off_t>(pos), SEEK_SET) != 0) return 0;
  return std::fread(dst, 1, n, s.file.get());
}

std::uint64_t sourceSize(StreamState& s) {
  if (s.memory) return s.memory->size();
  // Seeking to the end is harmless because readAt always seeks first; a failed seek or tell counts
  // as an empty source, so start then finds no coded data.
  if (!s.file || fseeko(s.file.get(), 0, SEEK_END) != 0) return 0;
  const off_t size = ftello(s.file.get());
  return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

// Decodes the next second of the track into segment `segment` of the
// buffer, wrapping to the loop start (with the loop predictors) as often as
// the data runs out. A read that comes up short (a file cut while playing)
// leaves silence for the rest of the second.
void fillSegment(StreamState& s, int segment) {
  const int ch = s.header.channels;
  // There is one coded byte per sample and channel, so this is also a segment's sample count:
  // 44100-Hz stereo gives B = 176400 and need = 88200 (44100 frames).
  const std::size_t need = s.bytes_per_second / 2;  // coded bytes of one second
  std::int16_t* out = s.buffer->samples.data() + static_cast<std::size_t>(segment) * need;
  std::size_t filled = 0;
  while (filled < need) {
    // The clamped layout keeps loop_pos before data_end, so after a wrap there is always data to
    // read and the loop advances.
    if (s.read_pos >= s.data_end) {
      s.predictors = s.header.loop_predictors;
      s.read_pos = s.loop_pos;
    }
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(need - filled, s.data_end - s.read_pos));
    const std::size_t got = readAt(s, s.read_pos, s.coded.data(), n);
    const std::size_t whole = got - got % ch;
    decodeZuvo(s.coded.data(), whole / ch, ch, s.header.scale, s.predictors.data(), out + filled);
    filled += whole;
    s.read_pos += n;
    // A short read decodes only whole frames and ends the second in silence. It moves read_pos to
    // the end, so the next refill starts again from the loop start with the loop predictors.
    if (whole < n) {
      std::fill(out + filled, out + need, 0);
      s.read_pos = s.data_end;
      return;
    }
  }
}

// The buffer's attenuation in hundredths of a decibel (positive).
int attenuation(const StreamState& s, const StreamVolumeInputs& in) {
  const int master = std::clamp(in.master_volume, 0, 255);
  const int music = std::clamp(in.music_volume, 0, 255);
  // Master 255 and music 255 give 5420 - 65025/12 = 2; a fade of 500 on a base of 1000 adds 500,
  // giving 1500.
  const int base = 5420 - master * music / 12;
  int extra = s.fade != 0 ? base * s.fade / 1000 : 0;
  if (in.silent) extra = 9999 - base;
  return base + extra;
}

bool start(StreamState& s, MixerState& m, std::uint64_t offset, const StreamVolumeInputs& volume,
           std::string* error) {
  s.fade = 0;
  std::uint8_t raw[kZuvoHeaderSize];
  if (readAt(s, offset, raw, kZuvoHeaderSize) != kZuvoHeaderSize) {
    setError(error, "music track header cannot be read");
    s = StreamState{};
    return true;
  }
  std::optional<ZuvoHeader> h = parseZuvoHeader(raw, kZuvoHeaderSize, error);
  if (!h) {
    s = StreamState{};
    return true;
  }
  const std::uint64_t data_start = offset + kZuvoHeaderSize;
  const std::uint64_t size = sourceSize(s);
  // Only the bytes after this entry's header count: offset 0 in a 1048-byte source leaves 1000. A
  // shorter source gives 0.
  clampZuvoLayout(*h, size > data_start ? size - data_start : 0);
  if (h->data_length == 0) {
    setError(error, "music track has no coded data");
    s = StreamState{};
    return true;
  }
  s.header = *h;
  s.playing = true;
  s.bytes_per_second = h->rate * 2 * h->channels;
  s.data_end = data_start + h->data_length;
  s.loop_pos = data_start + h->loop_start;
  s.read_pos = data_start;
  s.predictors = {0, 0};
  s.coded.assign(s.bytes_per_second / 2, 0);
  auto buffer = std::make_shared<PcmSound>();
  buffer->rate = static_cast<int>(h->rate);
  buffer->channels = h->channels;
  buffer->samples.assign(static_cast<std::size_t>(kStreamSegments) * s.bytes_per_second / 2, 0);
  s.buffer = buffer;
  // The first four seconds; a track shorter than that simply loops inside
  // them, exactly as later refills do.
  for (int seg = 0; seg < kStreamSegments; ++seg) fillSegment(s, seg);
  PlayOptions play;
  play.loop = true;
  play.gain = 0;
  s.voice = mixerPlay(m, buffer, play);
  if (s.voice < 0) {
    setError(error, "no mixer voice free for the music");
    s = StreamState{};
    return true;
  }
  mixerSetGain(m, s.voice, attenuationToGain(attenuation(s, volume)));
  s.next_segment = 0;
  s.frames_started = 0;
  return false;
}

}  // namespace

bool startStream(StreamState& s, MixerState& m, const std::string& path, std::uint64_t offset,
                 const StreamVolumeInputs& volume, std::string* error) {
  stopStream(s, m);
  std::FILE* f = openRegularFile(path);
  if (!f) {
    setError(error, "cannot open " + path);
    return true;
  }
  s.file = std::shared_ptr<std::FILE>(f, std::fclose);
  return start(s, m, offset, volume, error);
}

bool startStreamFromMemory(StreamState& s, MixerState& m, std::shared_ptr<const Bytes> data,
                           std::uint64_t offset, const StreamVolumeInputs& volume,
                           std::string* error) {
  stopStream(s, m);
  if (!data) return true;
  s.memory = std::move(data);
  return start(s, m, offset, volume, error);
}

void stopStream(StreamState& s, MixerState& m) {
  if (s.voice >= 0) mixerFadeOut(m, s.voice, kDefaultRampFrames);
  s = StreamState{};
}

void fadeStream(StreamState& s, int speed) {
  // The fade grows by speed on each serviceStream call; speed 50 passes 1000, which stops the
  // stream, on the twentieth call. The gain follows only when streamVolume is called.
  s.fade = speed;
  s.fade_step = speed;
}

int streamVolume(StreamState& s, MixerState& m, const StreamVolumeInputs& in) {
  const int a = attenuation(s, in);
  if (s.voice >= 0) mixerSetGain(m, s.voice, attenuationToGain(a));
  return -a;
}

void serviceStream(StreamState& s, MixerState& m) {
  if (!s.playing) return;
  if (s.fade != 0) {
    s.fade += s.fade_step;
    if (s.fade > 1000) {
      stopStream(s, m);
      return;
    }
  }
  if (s.frames_started < kStreamStartDelay) ++s.frames_started;
  if (s.frames_started < kStreamStartDelay) return;
  const std::uint64_t rate = s.header.rate;
  // A segment holds rate frames, so the position divided by the rate, modulo the segment count,
  // names the segment now playing.
  const int segment = static_cast<int>(mixerPosition(m, s.voice) / rate) % kStreamSegments;
  // Every segment from next_segment up to the playing one is refilled: with next_segment 1 and the
  // voice in segment 3, segments 1 and 2 are filled.
  while (segment != s.next_segment) {
    fillSegment(s, s.next_segment);
    s.next_segment = (s.next_segment + 1) % kStreamSegments;
  }
}

}  // namespace velm
