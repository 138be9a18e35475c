/*
 * Codes 16-bit PCM as one byte per sample for ZUVO tracks, and decodes it back. A byte below 128
 * adds kZuvoDeltaTable[byte] times the track's scale to that channel's running predictor, wrapping
 * at 16 bits. A byte of 128 or more sets the predictor to the byte times 512, also wrapped.
 * encodeZuvo picks for each sample the byte whose decoded value lands nearest, searching for a
 * scale first when asked, and stores the predictors at the loop start in the header.
 * decodeZuvoTrack decodes one full pass, then restarts from those predictors at the loop start for
 * each repeat.
 */
#include "sound/zuvo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace velm {
namespace {

std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void setError(std::string* error, const char* text) {
  if (error) *error = text;
}

// One reachable step for a given scale: the predictor change and its byte.
struct Step {
  int delta;
  std::uint8_t byte;
};

// The 127 distinct steps of the table times the scale, in ascending order
// (entry 64 duplicates entry 0 and is left out).
std::array<Step, 127> sortedSteps(int scale) {
  std::array<Step, 127> steps{};
  int n = 0;
  // Bytes 127 down to 65 go first, then 0 to 63; the lower_bound in encodePass needs the resulting
  // deltas in ascending order.
  for (int i = 63; i >= 1; --i)
    steps[n++] = {scale * kZuvoDeltaTable[64 + i], static_cast<std::uint8_t>(64 + i)};
  for (int i = 0; i < 64; ++i)
    steps[n++] = {scale * kZuvoDeltaTable[i], static_cast<std::uint8_t>(i)};
  return steps;
}

// Codes the samples with one scale; returns the squared error of the pass
// and, when out is given, writes the coded bytes. Also reports the
// predictors reached just before frame `mark` (the loop start).
double encodePass(const std::int16_t* samples, std::size_t frames, int channels, int scale,
                  std::uint64_t mark, std::uint8_t* out, std::array<std::int16_t, 2>& at_mark) {
  const std::array<Step, 127> steps = sortedSteps(scale);
  // Predictors start at zero, as decodeZuvoTrack's first pass does. Each then follows the decoded
  // value rather than the source, so coding errors do not build up.
  std::array<int, 2> pred{0, 0};
  at_mark = {0, 0};
  double err_sum = 0;
  for (std::size_t f = 0; f < frames; ++f) {
    // Taken before frame `mark` is coded, this is the state the decoder holds when it jumps back
    // to the loop start.
    if (f == mark)
      at_mark = {static_cast<std::int16_t>(pred[0]), static_cast<std::int16_t>(pred[1])};
    for (int c = 0; c < channels; ++c) {
      const int target = samples[f * channels + c];
      const int p = pred[c];
      const int diff = target - p;
      // Nearest table step: the first step not below diff and the one before.
      const Step* hi = std::lower_bound(steps.begin(), steps.end(), diff,
                                        [](const Step& s, int d) { return s.delta < d; });
      int best_err = std::numeric_limits<int>::max();
      int best_value = p;
      std::uint8_t best_byte = 0;
      // A strictly smaller error is needed to replace the best, so on a tie the step below beats
      // the step above, and either beats the absolute form.
      auto consider = [&](int value, std::uint8_t byte) {
        const int e = std::abs(target - value);
        if (e < best_err) {
          best_err = e;
          best_value = value;
          best_byte = byte;
        }
      };
      // With diff between two steps, the step just below and the step at or above it are the only
      // table candidates that can be nearest.
      for (const Step* s : {hi - 1, hi}) {
        if (s < steps.begin() || s >= steps.end()) continue;
        // The player adds with 16-bit wrapping; a step that overflows lands
        // far away and loses to its neighbour or the absolute form.
        consider(static_cast<std::int16_t>(static_cast<std::uint16_t>(p + s->delta)), s->byte);
      }
      // Absolute form: k * 512 for k = -64..63, coded as 128 + (k & 127).
      int k = static_cast<int>(std::lround(target / 512.0));
      // The value is rounded, then clamped: a target of 1000 gives k = 2 (1024), and -32768 gives
      // k = -64, coded 192, which decodes to -32768.
      k = std::clamp(k, -64, 63);
      // k & 127 keeps k's low 7 bits: k = -1 gives byte 255, which decodes as 255 * 512 = 130560
      // and wraps to -512.
      consider(k * 512, static_cast<std::uint8_t>(128 + (k & 127)));
      pred[c] = best_value;
      if (out) out[f * channels + c] = best_byte;
      // The summed squared error is what the scale search compares and what the signal-to-noise
      // figure divides by.
      err_sum += static_cast<double>(best_err) * best_err;
    }
  }
  return err_sum;
}

}  // namespace

std::optional<ZuvoHeader> parseZuvoHeader(const std::uint8_t* data, std::size_t size,
                                          std::string* error) {
  // The size check covers every offset read below; byte 4 and bytes 16-23 are never read.
  if (size < kZuvoHeaderSize) {
    setError(error, "ZUVO header is truncated");
    return std::nullopt;
  }
  if (std::memcmp(data, "ZUVO", 4) != 0) {
    setError(error, "not a ZUVO track (wrong magic)");
    return std::nullopt;
  }
  ZuvoHeader h;
  h.scale = data[5];
  h.channels = get16(data + 6);
  h.rate = get32(data + 8);
  h.data_length = get32(data + 12);
  h.loop_start = get32(data + 24);
  h.loop_predictors[0] = static_cast<std::int16_t>(get16(data + 28));
  h.loop_predictors[1] = static_cast<std::int16_t>(get16(data + 30));
  h.wave.format_tag = get16(data + 32);
  h.wave.channels = get16(data + 34);
  h.wave.samples_per_second = get32(data + 36);
  h.wave.average_bytes_per_second = get32(data + 40);
  h.wave.block_align = get16(data + 44);
  h.wave.bits_per_sample = get16(data + 46);
  // Only the channel count and the rate are checked here; the length and loop start are cut to fit
  // later by clampZuvoLayout.
  if (h.channels < 1 || h.channels > kZuvoMaxChannels) {
    setError(error, "ZUVO channel count is not 1 or 2");
    return std::nullopt;
  }
  if (h.rate < kZuvoMinRate || h.rate > kZuvoMaxRate) {
    setError(error, "ZUVO sample rate is outside 1000-44100 Hz");
    return std::nullopt;
  }
  return h;
}

void writeZuvoHeader(const ZuvoHeader& h, std::uint8_t* out) {
  // Zeroing first makes the unwritten bytes 4 and 16-23 come out as zero.
  std::memset(out, 0, kZuvoHeaderSize);
  std::memcpy(out, "ZUVO", 4);
  out[5] = h.scale;
  put16(out + 6, h.channels);
  put32(out + 8, h.rate);
  put32(out + 12, h.data_length);
  put32(out + 24, h.loop_start);
  put16(out + 28, static_cast<std::uint16_t>(h.loop_predictors[0]));
  put16(out + 30, static_cast<std::uint16_t>(h.loop_predictors[1]));
  put16(out + 32, h.wave.format_tag);
  put16(out + 34, h.wave.channels);
  put32(out + 36, h.wave.samples_per_second);
  put32(out + 40, h.wave.average_bytes_per_second);
  put16(out + 44, h.wave.block_align);
  put16(out + 46, h.wave.bits_per_sample);
}

void clampZuvoLayout(ZuvoHeader& h, std::uint64_t available_bytes) {
  const std::uint32_t ch = std::max<std::uint32_t>(h.channels, 1);
  std::uint64_t length = std::min<std::uint64_t>(h.data_length, available_bytes);
  // Both counts are in coded bytes, one per sample, and round down to whole frames. For example, a
  // stereo data_length of 1001 with 2000 bytes available becomes 1000, and a loop_start of 1000
  // then falls back to 0.
  length -= length % ch;
  h.data_length = static_cast<std::uint32_t>(length);
  if (h.loop_start >= h.data_length) {
    h.loop_start = 0;
  } else {
    h.loop_start -= h.loop_start % ch;
  }
}

void decodeZuvo(const std::uint8_t* in, std::size_t frames, int channels, int scale,
                std::int16_t* predictors, std::int16_t* out) {
  // Table entries pre-multiplied by the scale, as 16-bit wrapping steps.
  std::array<std::uint16_t, 256> step{};
  for (int b = 0; b < 128; ++b) {
    step[b] = static_cast<std::uint16_t>(scale * kZuvoDeltaTable[b]);
  }
  if (channels == 1) {
    // predictors is read on entry and written back on return, so consecutive calls continue one
    // stream.
    std::uint16_t p = static_cast<std::uint16_t>(predictors[0]);
    for (std::size_t i = 0; i < frames; ++i) {
      const unsigned b = in[i];
      // Absolute bytes: 128 decodes to 0 and 191 to 32256, while 192 wraps to -32768 and 255 to
      // -512.
      p = b >= 128 ? static_cast<std::uint16_t>(b * 512u) : static_cast<std::uint16_t>(p + step[b]);
      out[i] = static_cast<std::int16_t>(p);
    }
    predictors[0] = static_cast<std::int16_t>(p);
    return;
  }
  std::uint16_t p0 = static_cast<std::uint16_t>(predictors[0]);
  std::uint16_t p1 = static_cast<std::uint16_t>(predictors[1]);
  for (std::size_t i = 0; i < frames; ++i) {
    const unsigned b0 = in[2 * i];
    const unsigned b1 = in[2 * i + 1];
    p0 = b0 >= 128 ? static_cast<std::uint16_t>(b0 * 512u)
                   : static_cast<std::uint16_t>(p0 + step[b0]);
    p1 = b1 >= 128 ? static_cast<std::uint16_t>(b1 * 512u)
                   : static_cast<std::uint16_t>(p1 + step[b1]);
    out[2 * i] = static_cast<std::int16_t>(p0);
    out[2 * i + 1] = static_cast<std::int16_t>(p1);
  }
  predictors[0] = static_cast<std::int16_t>(p0);
  predictors[1] = static_cast<std::int16_t>(p1);
}

std::optional<ZuvoPcm> decodeZuvoTrack(const Bytes& track, int loops, std::string* error) {
  std::optional<ZuvoHeader> h = parseZuvoHeader(track.data(), track.size(), error);
  if (!h) return std::nullopt;
  // parseZuvoHeader already refused anything shorter than a header, so this subtraction cannot go
  // below zero.
  clampZuvoLayout(*h, track.size() - kZuvoHeaderSize);
  if (h->data_length == 0) {
    setError(error, "ZUVO track has no coded data");
    return std::nullopt;
  }
  loops = std::max(loops, 0);
  const std::uint8_t* data = track.data() + kZuvoHeaderSize;
  const std::size_t ch = h->channels;
  const std::size_t pass = h->data_length / ch;
  const std::size_t loop_frames = (h->data_length - h->loop_start) / ch;
  ZuvoPcm pcm;
  pcm.channels = h->channels;
  pcm.rate = h->rate;
  // This makes room for one pass plus each repeat of the loop section: 1000 frames with the loop
  // at frame 400 and loops 2 give 1000 + 600 * 2 = 2200 frames.
  pcm.samples.resize((pass + loop_frames * static_cast<std::size_t>(loops)) * ch);
  std::int16_t pred[2] = {0, 0};
  decodeZuvo(data, pass, h->channels, h->scale, pred, pcm.samples.data());
  std::size_t at = pass * ch;
  for (int i = 0; i < loops; ++i) {
    // Each repeat restarts from the stored loop predictors, the state the first pass had at the
    // loop start, so every repeat decodes the same as the first pass from there.
    pred[0] = h->loop_predictors[0];
    pred[1] = h->loop_predictors[1];
    decodeZuvo(data + h->loop_start, loop_frames, h->channels, h->scale, pred,
               pcm.samples.data() + at);
    at += loop_frames * ch;
  }
  return pcm;
}

std::optional<ZuvoEncodeResult> encodeZuvo(const std::int16_t* samples, std::size_t frames,
                                           int channels, std::uint32_t rate,
                                           const ZuvoEncodeOptions& options, std::string* error) {
  if (channels < 1 || channels > kZuvoMaxChannels) {
    setError(error, "ZUVO holds 1 or 2 channels");
    return std::nullopt;
  }
  if (rate < kZuvoMinRate || rate > kZuvoMaxRate) {
    setError(error, "ZUVO sample rate must be 1000-44100 Hz (resample the source first)");
    return std::nullopt;
  }
  if (frames == 0) {
    setError(error, "no samples to encode");
    return std::nullopt;
  }
  // The coded data is one byte per sample, so the header plus the samples must fit the 32-bit
  // length.
  if (frames * channels > std::numeric_limits<std::uint32_t>::max() - kZuvoHeaderSize) {
    setError(error, "the track is too long for ZUVO's 32-bit length");
    return std::nullopt;
  }
  if (options.loop_start_frame >= frames) {
    setError(error, "the loop start lies at or past the end of the track");
    return std::nullopt;
  }
  if (options.scale < 0 || options.scale > 255) {
    setError(error, "the scale must be 1-255");
    return std::nullopt;
  }
  std::array<std::int16_t, 2> at_mark{};
  int scale = options.scale;
  // Scale 0 asks for the search below; each candidate scale costs one full pass with no output.
  if (scale == 0) {
    // Try a spread of scales and keep the one with the least error: small
    // scales suit quiet, smooth material, large ones loud and bright.
    double best = std::numeric_limits<double>::infinity();
    for (int s : {1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 48, 64}) {
      const double e =
          encodePass(samples, frames, channels, s, options.loop_start_frame, nullptr, at_mark);
      if (e < best) {
        best = e;
        scale = s;
      }
    }
  }
  ZuvoEncodeResult result;
  result.scale = scale;
  const std::size_t length = frames * channels;
  result.track.resize(kZuvoHeaderSize + length);
  // The final pass writes the bytes and sets at_mark for the chosen scale, replacing what the
  // search passes left there.
  const double err = encodePass(samples, frames, channels, scale, options.loop_start_frame,
                                result.track.data() + kZuvoHeaderSize, at_mark);
  double signal = 0;
  for (std::size_t i = 0; i < length; ++i) signal += static_cast<double>(samples[i]) * samples[i];
  // The figure is signal power over error power in decibels. No error gives infinity, and the
  // signal is floored at 1 so that silent input does not take the log of zero.
  result.snr_db = err == 0 ? std::numeric_limits<double>::infinity()
                           : 10.0 * std::log10(std::max(signal, 1.0) / err);

  ZuvoHeader h;
  h.scale = static_cast<std::uint8_t>(scale);
  h.channels = static_cast<std::uint16_t>(channels);
  h.rate = rate;
  h.data_length = static_cast<std::uint32_t>(length);
  // The loop start is stored in samples (frame times channels), the unit that clampZuvoLayout and
  // decodeZuvoTrack use.
  h.loop_start = static_cast<std::uint32_t>(options.loop_start_frame * channels);
  h.loop_predictors = at_mark;
  h.wave.format_tag = 1;
  h.wave.channels = static_cast<std::uint16_t>(channels);
  h.wave.samples_per_second = rate;
  h.wave.average_bytes_per_second = rate * 2 * channels;
  h.wave.block_align = static_cast<std::uint16_t>(2 * channels);
  h.wave.bits_per_sample = 16;
  writeZuvoHeader(h, result.track.data());
  return result;
}

}  // namespace velm
