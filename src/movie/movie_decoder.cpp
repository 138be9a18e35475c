/*
 * Decodes the pictures and the sound of a movie stored as a byte range of a file, through FFmpeg
 * with custom I/O over that range. A Container opens the range and the format; openMovie and
 * openMovieSound each open their own Container and decoder, so pictures and sound are read
 * independently, each with the other streams discarded. The picture side keeps one picture that is
 * due and one decoded ahead, and movieFrameAt moves between them by the clock and converts to BGRA
 * at the movie's size. The sound side resamples to 16-bit stereo at the caller's rate, and
 * readMovieSound hands it out in frames.
 */
#include "movie/movie_decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace velm {

namespace {

// Packets read at most in one call before giving the frame loop back: a
// damaged file full of packets that decode to nothing cannot hold a frame.
constexpr int kPacketsPerCall = 2000;
// A picture stamped more than this after the one before is taken as damaged
// and shown one frame period later instead: a wild time stamp never makes
// the movie wait for minutes.
constexpr std::int64_t kLargestGapMs = 10000;
// The read buffer handed to FFmpeg's I/O context; it belongs to that context once the context is
// made.
constexpr int kIoBufferSize = 64 * 1024;

// The byte range read through the custom I/O context.
struct SliceReader {
  // Opened by Container::open and closed by its destructor. offset is where the range starts in
  // the file, size its length in bytes, pos the read position within the range.
  std::FILE* file = nullptr;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t pos = 0;
};

// Every read seeks to offset + pos first, since seekSlice only moves pos. At most the bytes left
// in the range are read; at the range's end, or when fread returns nothing, AVERROR_EOF is given.
int readSlice(void* opaque, std::uint8_t* buf, int len) {
  auto* r = static_cast<SliceReader*>(opaque);
  if (r->pos >= r->size) return AVERROR_EOF;
  std::uint64_t want = std::min<std::uint64_t>(static_cast<std::uint64_t>(len), r->size - r->pos);
  if (std::fseek(r->file, static_cast<long>(r->offset + r->pos), SEEK_SET) != 0) {
    return AVERROR(EIO);
  }
  std::size_t got = std::fread(buf, 1, want, r->file);
  if (got == 0) return AVERROR_EOF;
  r->pos += got;
  return static_cast<int>(got);
}

// AVSEEK_FORCE is masked off and AVSEEK_SIZE answers with the range's length. Positions are
// relative to the range; a target before its start is refused with −1, one past its end is
// accepted and the next read reports the end.
std::int64_t seekSlice(void* opaque, std::int64_t offset, int whence) {
  auto* r = static_cast<SliceReader*>(opaque);
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return static_cast<std::int64_t>(r->size);
  std::int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<std::int64_t>(r->pos);
  if (whence == SEEK_END) base = static_cast<std::int64_t>(r->size);
  std::int64_t target = base + offset;
  if (target < 0) return -1;
  r->pos = static_cast<std::uint64_t>(target);
  return target;
}

std::string averr(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

// An opened container read through a SliceReader.
struct Container {
  SliceReader reader;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;

  Container() = default;
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;
  // The format context is closed before the I/O context is freed, since it refers to it, and the
  // custom-I/O flag keeps avformat_close_input from freeing io itself. The buffer is freed through
  // io->buffer because FFmpeg may have replaced the one first given.
  ~Container() {
    if (format != nullptr) avformat_close_input(&format);
    if (io != nullptr) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (reader.file != nullptr) std::fclose(reader.file);
  }

  // Returns true on failure, with error set; whatever was opened so far is released by the
  // destructor.
  bool open(const MovieSource& source, std::string& error) {
    // What goes wrong is reported by the caller, once, in its own words;
    // FFmpeg's own messages about damaged data would only repeat it.
    av_log_set_level(AV_LOG_FATAL);
    reader.file = std::fopen(source.path.c_str(), "rb");
    if (reader.file == nullptr) {
      error = "cannot open the file";
      return true;
    }
    std::fseek(reader.file, 0, SEEK_END);
    long end = std::ftell(reader.file);
    if (end < 0 || static_cast<std::uint64_t>(end) < source.offset) {
      error = "the file is shorter than the entry's offset";
      return true;
    }
    reader.offset = source.offset;
    std::uint64_t left = static_cast<std::uint64_t>(end) - source.offset;
    // A size of 0 means up to the file's end, and a size past the end is cut to it. Example: a
    // 1000-byte file with offset 200 gives 800 bytes for size 0 and for size 1500, and 300 for
    // size 300.
    reader.size = source.size == 0 ? left : std::min(source.size, left);
    if (reader.size == 0) {
      error = "the file is empty";
      return true;
    }
    // Until avio_alloc_context succeeds the buffer is freed here; afterwards the destructor frees
    // it through io.
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    if (buffer == nullptr) {
      error = "out of memory";
      return true;
    }
    io = avio_alloc_context(buffer, kIoBufferSize, 0, &reader, readSlice, nullptr, seekSlice);
    if (io == nullptr) {
      av_free(buffer);
      error = "out of memory";
      return true;
    }
    format = avformat_alloc_context();
    if (format == nullptr) {
      error = "out of memory";
      return true;
    }
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    int rc = avformat_open_input(&format, nullptr, nullptr, nullptr);
    if (rc < 0) {
      // avformat_open_input frees the context on failure.
      format = nullptr;
      error = "not a movie FFmpeg can read (" + averr(rc) + ")";
      return true;
    }
    rc = avformat_find_stream_info(format, nullptr);
    if (rc < 0) {
      error = "no stream information (" + averr(rc) + ")";
      return true;
    }
    return false;
  }
};

struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// Opens a decoder for stream `index`; null with `error` set.
CodecPtr openDecoder(AVFormatContext* format, int index, std::string& error) {
  AVStream* stream = format->streams[index];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) {
    error = std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id);
    return nullptr;
  }
  CodecPtr ctx(avcodec_alloc_context3(codec));
  // Both a failed allocation and a failed parameter copy free the context through CodecPtr.
  if (!ctx || avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0) {
    error = "cannot set up the decoder";
    return nullptr;
  }
  // One thread: the engine runs on one, and the results do not depend on it.
  ctx->thread_count = 1;
  ctx->pkt_timebase = stream->time_base;
  int rc = avcodec_open2(ctx.get(), codec, nullptr);
  if (rc < 0) {
    error = "cannot open the decoder (" + averr(rc) + ")";
    return nullptr;
  }
  return ctx;
}

}  // namespace

// Picture state of one open movie. A picture is decoded into pending and swapped into current once
// its time has come; the two frames trade places, so neither is reallocated while the movie is
// open.
struct MovieDecoder {
  Container container;
  MovieInfo info;
  int stream = -1;
  CodecPtr codec;
  PacketPtr packet{av_packet_alloc()};
  FramePtr pending{av_frame_alloc()};  // decoded, not yet due
  FramePtr current{av_frame_alloc()};  // the last picture due
  bool has_pending = false;
  bool has_current = false;
  bool current_converted = false;
  bool input_done = false;    // every packet has been sent
  bool decoder_done = false;  // the decoder gave all it had
  std::int64_t pending_ms = 0;
  // -1 until the first picture has been taken.
  std::int64_t current_ms = -1;
  // Stays 40 unless openMovie finds a rate between 1 and 1000 a second.
  std::int64_t frame_ms = 40;  // one picture's time
  std::int64_t start_pts = 0;
  SwsContext* scale = nullptr;
  // Pictures received from the decoder so far; timeOf uses it to tell the first picture from the
  // rest.
  int decoded = 0;
  std::vector<std::string> damage;

  ~MovieDecoder() {
    if (scale != nullptr) sws_freeContext(scale);
  }

  // Only the first 20 notes are kept; later ones are dropped.
  void noteDamage(std::string text) {
    if (damage.size() < 20) damage.push_back(std::move(text));
  }

  std::int64_t timeOf(const AVFrame* f) {
    std::int64_t ts = f->best_effort_timestamp;
    // The time of the previous decoded picture, or −frame_ms before the first, so a first picture
    // without a stamp is timed at 0 and each later one a frame period after the one before. Stamps
    // are counted from the stream's start time and never go below 0.
    std::int64_t previous = decoded > 1 ? pending_ms : -frame_ms;
    if (ts == AV_NOPTS_VALUE) return previous + frame_ms;
    AVRational tb = container.format->streams[stream]->time_base;
    std::int64_t ms = av_rescale_q(ts - start_pts, tb, AVRational{1, 1000});
    if (ms < 0) ms = 0;
    std::int64_t last = std::max(previous, current_ms);
    // Example: frame_ms 40 and the last picture at 1000 ms; a stamp at 15000 ms jumps 14000 ms,
    // more than 10000, so it is noted as damage and the picture is timed at 1040 ms.
    if (ms > last + kLargestGapMs) {
      noteDamage("a picture's time stamp jumps " + std::to_string(ms - last) + " ms ahead");
      ms = last + frame_ms;
    }
    return ms;
  }

  // Decodes the next picture into `pending`; false at the end of the stream.
  // `budget` counts the packets left for this call.
  bool decodeNext(int& budget) {
    // A decoded picture is asked for first and a packet fed only when the decoder wants more
    // (EAGAIN), so pictures it holds are drained before more input is read. Once the input ends, a
    // null packet tells the decoder to flush and the loop drains the rest until AVERROR_EOF.
    for (;;) {
      int rc = avcodec_receive_frame(codec.get(), pending.get());
      if (rc == 0) {
        ++decoded;
        pending_ms = timeOf(pending.get());
        return true;
      }
      if (rc == AVERROR_EOF) {
        decoder_done = true;
        return false;
      }
      if (rc != AVERROR(EAGAIN)) {
        noteDamage("a picture cannot be decoded (" + averr(rc) + ")");
        decoder_done = true;
        return false;
      }
      if (input_done) {
        decoder_done = true;
        return false;
      }
      // When the packet budget runs out the call returns false without setting decoder_done, so
      // the next call goes on from here.
      if (budget-- <= 0) return false;
      rc = av_read_frame(container.format, packet.get());
      if (rc < 0) {
        if (rc != AVERROR_EOF) noteDamage("the file cannot be read on (" + averr(rc) + ")");
        input_done = true;
        avcodec_send_packet(codec.get(), nullptr);
        continue;
      }
      // Packets of other streams are dropped unsent.
      if (packet->stream_index == stream) {
        rc = avcodec_send_packet(codec.get(), packet.get());
        // A packet the decoder refuses is noted and skipped; EAGAIN is not noted.
        if (rc < 0 && rc != AVERROR(EAGAIN)) {
          noteDamage("a damaged packet was skipped (" + averr(rc) + ")");
        }
      }
      av_packet_unref(packet.get());
    }
  }

  // Scales the current picture to the size found at open, whatever size it was decoded at, into
  // tightly packed BGRA rows of width × 4 bytes. sws_getCachedContext keeps the scaler while the
  // picture's size and format stay the same.
  bool convert(std::vector<std::uint8_t>& bgra) {
    const AVFrame* f = current.get();
    if (f->width <= 0 || f->height <= 0) return false;
    scale = sws_getCachedContext(scale, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                 info.width, info.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                 nullptr, nullptr);
    if (scale == nullptr) {
      noteDamage("a picture has a format that cannot be converted");
      return false;
    }
    bgra.resize(static_cast<std::size_t>(info.width) * info.height * 4);
    std::uint8_t* planes[4] = {bgra.data(), nullptr, nullptr, nullptr};
    int strides[4] = {info.width * 4, 0, 0, 0};
    sws_scale(scale, f->data, f->linesize, 0, f->height, planes, strides);
    return true;
  }
};

void MovieDecoderDeleter::operator()(MovieDecoder* d) const { delete d; }

MovieHandle openMovie(const MovieSource& source, std::string& error) {
  // The packet and frames come from the member initializers; any of them null fails the open.
  MovieHandle d(new MovieDecoder);
  if (!d->packet || !d->pending || !d->current) {
    error = "out of memory";
    return nullptr;
  }
  if (d->container.open(source, error)) return nullptr;
  AVFormatContext* format = d->container.format;
  int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) {
    error = "the file holds no pictures";
    return nullptr;
  }
  d->stream = index;
  d->codec = openDecoder(format, index, error);
  if (!d->codec) return nullptr;
  AVStream* st = format->streams[index];
  MovieInfo& info = d->info;
  info.width = d->codec->width;
  info.height = d->codec->height;
  // Each side of the decoder's picture size must be 1 … kMovieMaxSide.
  if (info.width <= 0 || info.height <= 0 || info.width > kMovieMaxSide ||
      info.height > kMovieMaxSide) {
    error = "picture size " + std::to_string(info.width) + "x" + std::to_string(info.height) +
            " is not usable";
    return nullptr;
  }
  // The average frame rate is preferred, the base rate used when it is unknown. Example: 29.97 a
  // second gives 1000 / 29.97 + 0.5 = 33.87, so 33 ms.
  AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) {
    info.frames_per_second = av_q2d(rate);
    if (info.frames_per_second >= 1 && info.frames_per_second <= 1000) {
      d->frame_ms = static_cast<std::int64_t>(1000.0 / info.frames_per_second + 0.5);
    }
  }
  d->start_pts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  // The stream's duration is in its time base; the container's, used when the stream has none, is
  // in AV_TIME_BASE units, microseconds, hence the division to milliseconds.
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
    info.duration_ms = av_rescale_q(st->duration, st->time_base, AVRational{1, 1000});
  } else if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
    info.duration_ms = format->duration / (AV_TIME_BASE / 1000);
  }
  info.video_codec = avcodec_get_name(st->codecpar->codec_id);
  // The sound stream is only looked up to fill info; openMovieSound opens it on its own.
  int sound = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (sound >= 0) {
    info.has_sound = true;
    info.sound_codec = avcodec_get_name(format->streams[sound]->codecpar->codec_id);
  }
  // Only the picture stream is read here; the sound is decoded on its own.
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (static_cast<int>(i) != index) format->streams[i]->discard = AVDISCARD_ALL;
  }
  return d;
}

const MovieInfo& movieInfo(const MovieDecoder& d) { return d.info; }
const std::vector<std::string>& movieDamage(const MovieDecoder& d) { return d.damage; }
int moviePicturesDecoded(const MovieDecoder& d) { return d.decoded; }

// Takes every decoded picture whose time has come and keeps only the latest, so a late caller
// skips pictures without converting them. Example: with pictures every 40 ms and ms = 130, the
// pictures at 0, 40, 80 and 120 ms are taken in turn, 120 becomes current and the one at 160 stays
// pending for a later call.
MovieStep movieFrameAt(MovieDecoder& d, std::int64_t ms, std::vector<std::uint8_t>& bgra) {
  int budget = kPacketsPerCall;
  bool advanced = false;
  for (;;) {
    if (!d.has_pending) {
      // Stops when the decoder is finished or decodeNext gives nothing, which includes a spent
      // packet budget.
      if (d.decoder_done || !d.decodeNext(budget)) break;
      d.has_pending = true;
    }
    // The first picture is shown at once, whatever its stamp.
    if (d.has_current && d.pending_ms > ms) break;
    std::swap(d.current, d.pending);
    d.current_ms = d.pending_ms;
    d.has_current = true;
    d.has_pending = false;
    d.current_converted = false;
    advanced = true;
  }
  if (advanced && d.has_current && !d.current_converted) {
    // Marked before converting, so a picture that fails to convert is not tried again; the call
    // then returns kSame or kEnded.
    d.current_converted = true;
    if (d.convert(bgra)) return MovieStep::kNewPicture;
  }
  // The movie ends when nothing is left to decode and the last picture has been shown for one
  // frame period, or at once when no picture came at all.
  if (d.decoder_done && !d.has_pending) {
    if (!d.has_current || ms >= d.current_ms + d.frame_ms) return MovieStep::kEnded;
  }
  return MovieStep::kSame;
}

// Sound state of one open movie. ready holds 16-bit stereo samples interleaved, two values a
// frame, and ready_at counts values already read, not frames.
struct MovieSound {
  Container container;
  int stream = -1;
  CodecPtr codec;
  SwrContext* swr = nullptr;
  PacketPtr packet{av_packet_alloc()};
  FramePtr frame{av_frame_alloc()};
  std::vector<std::int16_t> ready;  // converted sound not yet read
  std::size_t ready_at = 0;         // samples of `ready` already read
  bool input_done = false;          // the decoder has been told the end
  bool tail_taken = false;          // the resampler's last samples are out
  bool ended = false;

  MovieSound() = default;
  MovieSound(const MovieSound&) = delete;
  MovieSound& operator=(const MovieSound&) = delete;
  ~MovieSound() { swr_free(&swr); }

  // Converts `count` decoded frames (null: the resampler's remaining tail)
  // into `ready`.
  void convert(const std::uint8_t** in, int count) {
    // Each call replaces ready and restarts ready_at; it is reached only once the previous piece
    // has been read out.
    ready_at = 0;
    ready.clear();
    // swr_get_out_samples gives the most frames this input can yield, with what the resampler
    // holds; ready is sized for that, then cut to the frames produced. A null input with count 0
    // drains the resampler's tail.
    const int out_max = swr_get_out_samples(swr, count);
    if (out_max <= 0) return;
    ready.resize(static_cast<std::size_t>(out_max) * 2);
    std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(ready.data())};
    const int got = swr_convert(swr, out, out_max, in, count);
    ready.resize(got > 0 ? static_cast<std::size_t>(got) * 2 : 0);
  }

  // Fills `ready` with the next piece of sound; false at the end.
  bool decodeMore() {
    int budget = kPacketsPerCall;
    for (;;) {
      // A received frame is converted at once; one that converts to nothing, held back by the
      // resampler, leads on to the next frame.
      int rc = avcodec_receive_frame(codec.get(), frame.get());
      if (rc == 0) {
        convert(const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
        if (!ready.empty()) return true;
        continue;
      }
      if (!input_done) {
        // More input is wanted (or a frame could not be decoded: it is
        // skipped and the next packet read).
        if (budget-- <= 0) return false;
        rc = av_read_frame(container.format, packet.get());
        if (rc < 0) {
          // At the end of the input a null packet makes the decoder flush what it holds.
          input_done = true;
          avcodec_send_packet(codec.get(), nullptr);
          continue;
        }
        if (packet->stream_index == stream) avcodec_send_packet(codec.get(), packet.get());
        av_packet_unref(packet.get());
        continue;
      }
      // After the decoder has given everything, the resampler's held samples are taken out once;
      // after that the sound has ended.
      if (!tail_taken) {
        tail_taken = true;
        convert(nullptr, 0);
        if (!ready.empty()) return true;
      }
      return false;
    }
  }
};

void MovieSoundDeleter::operator()(MovieSound* s) const { delete s; }

MovieSoundHandle openMovieSound(const MovieSource& source, int rate, std::string& error) {
  error.clear();
  MovieSoundHandle s(new MovieSound);
  if (!s->packet || !s->frame) {
    error = "out of memory";
    return nullptr;
  }
  if (s->container.open(source, error)) return nullptr;
  AVFormatContext* format = s->container.format;
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  // Unlike openMovie, a movie with no sound stream returns null with error left empty, so callers
  // can tell no sound from a failure by the error text.
  if (index < 0) return nullptr;
  s->stream = index;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (static_cast<int>(i) != index) format->streams[i]->discard = AVDISCARD_ALL;
  }
  s->codec = openDecoder(format, index, error);
  if (!s->codec) return nullptr;
  // Output is stereo 16-bit at rate; an unknown input layout is taken as stereo and an unknown
  // input rate as the output rate.
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  AVChannelLayout in_layout{};
  if (s->codec->ch_layout.nb_channels > 0) {
    av_channel_layout_copy(&in_layout, &s->codec->ch_layout);
  } else {
    av_channel_layout_default(&in_layout, 2);
  }
  const int in_rate = s->codec->sample_rate > 0 ? s->codec->sample_rate : rate;
  const bool failed = swr_alloc_set_opts2(&s->swr, &stereo, AV_SAMPLE_FMT_S16, rate, &in_layout,
                                          s->codec->sample_fmt, in_rate, 0, nullptr) < 0 ||
                      swr_init(s->swr) < 0;
  // The copied input layout is released whether or not the resampler was set up.
  av_channel_layout_uninit(&in_layout);
  if (failed) {
    error = "the sound cannot be converted";
    return nullptr;
  }
  return s;
}

// frames counts stereo frames, so out must hold 2 × frames values. Fewer frames come back only
// once decodeMore gives nothing; ended is then set and every later call returns 0.
std::size_t readMovieSound(MovieSound& s, std::int16_t* out, std::size_t frames) {
  std::size_t written = 0;
  while (written < frames && !s.ended) {
    if (s.ready_at >= s.ready.size() && !s.decodeMore()) {
      s.ended = true;
      break;
    }
    // Example: 100 frames asked with 60 values left in ready copies 30 frames, and the loop
    // decodes the next piece for the other 70.
    const std::size_t take = std::min(frames - written, (s.ready.size() - s.ready_at) / 2);
    std::copy_n(s.ready.data() + s.ready_at, take * 2, out + written * 2);
    s.ready_at += take * 2;
    written += take;
  }
  return written;
}

bool movieSoundEnded(const MovieSound& s) { return s.ended; }

}  // namespace velm
