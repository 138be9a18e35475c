/*
 * Decodes a whole Ogg Vorbis file from memory into PcmSound with libvorbisfile, and encodes
 * PcmSound into Ogg pages with libvorbisenc. Decoding reads through memory callbacks over a
 * MemoryReader cursor. It checks the format up front and again for each decoded chunk, picks up
 * any LOOPSTART comment, and applies the frame limit both before and while reading. Encoding
 * writes the three header packets onto their own pages, feeds the samples in chunks, marks the end
 * with an empty write, and collects pages until the end-of-stream page appears.
 */
#include "sound/ogg_vorbis.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace velm {
namespace {

// A null error pointer simply discards the message.
void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// libvorbisfile reads through these callbacks from a buffer in memory.
struct MemoryReader {
  // Borrowed; decodeOggVorbis keeps the file alive for as long as the reader is in use.
  const Bytes* data;
  std::size_t pos = 0;
};

// Works like fread: it returns the whole items copied and never a partial one. With 10 bytes left
// and size 4, it copies 8 bytes and returns 2; 0 means no more data.
std::size_t memRead(void* ptr, std::size_t size, std::size_t count, void* source) {
  auto* r = static_cast<MemoryReader*>(source);
  if (size == 0) return 0;
  const std::size_t left = r->data->size() - r->pos;
  const std::size_t n = std::min(count, left / size);
  if (n == 0) return 0;
  std::memcpy(ptr, r->data->data() + r->pos, n * size);
  r->pos += n * size;
  return n;
}

// Works like fseek: it returns 0 on success, or -1 for a target before the start or past the end,
// and leaves the cursor unchanged on failure.
int memSeek(void* source, ogg_int64_t offset, int whence) {
  auto* r = static_cast<MemoryReader*>(source);
  ogg_int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(r->pos);
  if (whence == SEEK_END) base = static_cast<ogg_int64_t>(r->data->size());
  const ogg_int64_t to = base + offset;
  if (to < 0 || to > static_cast<ogg_int64_t>(r->data->size())) return -1;
  r->pos = static_cast<std::size_t>(to);
  return 0;
}

long memTell(void* source) { return static_cast<long>(static_cast<MemoryReader*>(source)->pos); }

// Reads "LOOPSTART=n" (any letter case) from the stream's comments.
std::int64_t loopStartComment(OggVorbis_File& vf) {
  // Link -1 asks for the comments of the current logical bitstream.
  vorbis_comment* vc = ov_comment(&vf, -1);
  if (!vc) return -1;
  for (int i = 0; i < vc->comments; ++i) {
    const char* c = vc->user_comments[i];
    const int len = vc->comment_lengths[i];
    static constexpr char kKey[] = "LOOPSTART=";
    constexpr int kKeyLen = sizeof(kKey) - 1;
    // The key must be followed by at least one character, and it is compared without regard to
    // case.
    if (len <= kKeyLen || strncasecmp(c, kKey, kKeyLen) != 0) continue;
    std::int64_t v = 0;
    for (int k = kKeyLen; k < len; ++k) {
      // Any non-digit makes the tag count as absent (-1); the cap checked before each multiply
      // keeps the value far from int64 overflow.
      if (c[k] < '0' || c[k] > '9' || v > (1ll << 40)) return -1;
      v = v * 10 + (c[k] - '0');
    }
    // Only the first matching comment is used.
    return v;
  }
  return -1;
}

}  // namespace

std::optional<PcmSound> decodeOggVorbis(const Bytes& file, std::string* error,
                                        std::uint64_t max_frames) {
  MemoryReader reader{&file};
  // There is no close callback, because the buffer belongs to the caller.
  ov_callbacks cb{memRead, memSeek, nullptr, memTell};
  OggVorbis_File vf;
  if (ov_open_callbacks(&reader, &vf, nullptr, 0, cb) != 0) {
    setError(error, "not an Ogg Vorbis file");
    return std::nullopt;
  }
  // From here on, ov_clear runs on every return path.
  std::unique_ptr<OggVorbis_File, int (*)(OggVorbis_File*)> guard(&vf, ov_clear);
  vorbis_info* vi = ov_info(&vf, -1);
  if (!vi || vi->channels < 1 || vi->channels > 2 || vi->rate < 4000 || vi->rate > 192000) {
    setError(error, "Ogg Vorbis file is not mono or stereo at 4000-192000 Hz");
    return std::nullopt;
  }
  PcmSound pcm;
  pcm.channels = vi->channels;
  pcm.rate = static_cast<int>(vi->rate);
  pcm.tagged_loop_start = loopStartComment(vf);
  // A total of zero or less (length unknown) skips the early length check and the reservation,
  // leaving only the check made on each chunk.
  const ogg_int64_t total = ov_pcm_total(&vf, -1);
  if (total > 0) {
    if (static_cast<std::uint64_t>(total) > max_frames) {
      setError(error, "Ogg Vorbis file is longer than the player accepts");
      return std::nullopt;
    }
    pcm.samples.reserve(static_cast<std::size_t>(total) * pcm.channels);
  }
  char buf[8192];
  int holes = 0;
  for (;;) {
    int section = 0;
    // Asks for little-endian (0), 16-bit (2), signed (1) samples; n is the number of bytes
    // written, 0 at the end, or a negative error code.
    const long n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section);
    if (n == 0) break;
    if (n == OV_HOLE) {
      // A damaged or missing page: go on with what follows, but give up on
      // a file that is nothing but damage.
      if (++holes > 64) {
        setError(error, "Ogg Vorbis stream is damaged");
        return std::nullopt;
      }
      continue;
    }
    if (n < 0) {
      setError(error, "Ogg Vorbis stream is damaged");
      return std::nullopt;
    }
    vorbis_info* cur = ov_info(&vf, section);
    // A chained file may change format between sections, and one PcmSound can hold only a single
    // rate and channel count.
    if (!cur || cur->channels != pcm.channels || cur->rate != pcm.rate) {
      setError(error, "Ogg Vorbis file changes its format midway");
      return std::nullopt;
    }
    // count is in samples summed over all channels, not in frames.
    const std::size_t count = static_cast<std::size_t>(n) / 2;
    // Checked before growing the buffer, so an oversize file is refused without the extra
    // allocation.
    if ((pcm.samples.size() + count) / pcm.channels > max_frames) {
      setError(error, "Ogg Vorbis file is longer than the player accepts");
      return std::nullopt;
    }
    const std::size_t at = pcm.samples.size();
    pcm.samples.resize(at + count);
    std::memcpy(pcm.samples.data() + at, buf, count * 2);
  }
  // Drops a trailing partial frame: 7 stereo samples keep 6.
  pcm.samples.resize(pcm.frames() * pcm.channels);
  if (pcm.samples.empty()) {
    setError(error, "Ogg Vorbis file holds no sound");
    return std::nullopt;
  }
  return pcm;
}

std::optional<Bytes> encodeOggVorbis(const PcmSound& pcm, float quality, std::string* error,
                                     std::int64_t loop_start) {
  // The same limits the decoder accepts.
  if (pcm.channels < 1 || pcm.channels > 2 || pcm.rate < 4000 || pcm.rate > 192000) {
    setError(error, "Ogg Vorbis encoding takes mono or stereo at 4000-192000 Hz");
    return std::nullopt;
  }
  vorbis_info vi;
  vorbis_info_init(&vi);
  // A nonzero result is a refusal; vi is cleared here because nothing else has been set up yet.
  if (vorbis_encode_init_vbr(&vi, pcm.channels, pcm.rate, quality) != 0) {
    vorbis_info_clear(&vi);
    setError(error, "the Vorbis encoder refused the format");
    return std::nullopt;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  // Only non-negative loop starts are tagged, and loopStartComment reads them back when decoding.
  if (loop_start >= 0) {
    const std::string v = std::to_string(loop_start);
    vorbis_comment_add_tag(&vc, "LOOPSTART", v.c_str());
  }
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // Serial number 1 names the single logical stream.
  ogg_stream_init(&os, 1);
  Bytes out;
  auto append = [&out](const ogg_page& og) {
    out.insert(out.end(), og.header, og.header + og.header_len);
    out.insert(out.end(), og.body, og.body + og.body_len);
  };
  ogg_packet header, header_comm, header_code;
  vorbis_analysis_headerout(&vd, &vc, &header, &header_comm, &header_code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &header_comm);
  ogg_stream_packetin(&os, &header_code);
  // The flush loop below puts the header packets on pages of their own, before any audio page.
  ogg_page og;
  while (ogg_stream_flush(&os, &og) != 0) append(og);

  const std::size_t frames = pcm.frames();
  constexpr std::size_t kChunk = 4096;
  std::size_t done = 0;
  bool eos = false;
  bool ended = false;
  while (!eos) {
    // Each pass feeds up to 4096 frames. When none remain, one empty write tells the encoder the
    // input has ended, and the next pass with nothing left leaves the loop.
    const std::size_t n = std::min(kChunk, frames - done);
    if (n == 0) {
      if (ended) break;  // the encoder has flushed everything it had
      vorbis_analysis_wrote(&vd, 0);
      ended = true;
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (std::size_t i = 0; i < n; ++i) {
        for (int c = 0; c < pcm.channels; ++c) {
          // De-interleaves and scales int16 into the encoder's float planes in -1..1.
          buffer[c][i] = pcm.samples[(done + i) * pcm.channels + c] / 32768.0f;
        }
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    }
    // Drains every block the encoder can form from the input so far, turns the blocks into
    // packets, and appends each finished page; the page flagged end-of-stream ends the outer loop.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op) == 1) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) {
          append(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  // The encoder state is freed in reverse order of setup.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace velm
