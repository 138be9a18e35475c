// Movie decoding with the FFmpeg libraries: a movie file (or a byte range of
// an archive file) opened through a custom I/O context, its pictures
// converted to 32-bit BGRA at their own size on demand for a play time, and
// its sound decoded piece by piece into 16-bit interleaved stereo. Both are
// streamed: nothing is decoded before it is asked for, so opening a movie
// costs the same whatever its length, and the memory held is FFmpeg's
// decoder state, one picture and one packet's sound (plus the container's
// own index, a few bytes per packet in MP4 sample tables).
//
// Operations: openMovie, movieInfo, movieFrameAt, openMovieSound,
// readMovieSound, movieSoundEnded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velm {

// Where a movie's bytes lie: `size` bytes from `offset` in the file at
// `path` (size 0: to the end of the file).
struct MovieSource {
  std::string path;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

struct MovieInfo {
  int width = 0;
  int height = 0;
  double frames_per_second = 0;   // 0 when the container does not say
  std::int64_t duration_ms = -1;  // of the pictures; -1 when unknown
  bool has_sound = false;
  std::string video_codec;  // FFmpeg's short names, e.g. "vp9", "opus"
  std::string sound_codec;
};

// The largest picture accepted (either side).
inline constexpr int kMovieMaxSide = 8192;

struct MovieDecoder;
struct MovieDecoderDeleter {
  void operator()(MovieDecoder* d) const;
};
using MovieHandle = std::unique_ptr<MovieDecoder, MovieDecoderDeleter>;

// Opens the movie and its first picture stream. Null with `error` set when
// the file is missing, not a movie, has no picture stream FFmpeg can decode,
// or a picture size outside 1..kMovieMaxSide.
MovieHandle openMovie(const MovieSource& source, std::string& error);
const MovieInfo& movieInfo(const MovieDecoder& d);

enum class MovieStep {
  kNewPicture,  // `bgra` holds the picture due at the time
  kSame,        // the picture shown before is still due
  kEnded,       // the last picture has had its time
};

// Decodes forward to the picture due at `ms` from the start and, when it is
// not the one given before, writes it to `bgra` (width * height * 4 bytes,
// alpha 255). Pictures are never repeated backwards: a time before the last
// call's gives kSame. Decoding errors in the middle are kept (movieDamage)
// and skipped; a stream that stops early simply ends. Never reads more than
// a bounded number of packets per call, and a time stamp more than 10 s
// after the picture before is taken as one picture later.
MovieStep movieFrameAt(MovieDecoder& d, std::int64_t ms, std::vector<std::uint8_t>& bgra);
// What went wrong while decoding so far (empty when nothing did).
const std::vector<std::string>& movieDamage(const MovieDecoder& d);
// Number of pictures decoded so far.
int moviePicturesDecoded(const MovieDecoder& d);

// The first sound stream of a movie, decoded as it is read. It reads the
// file through a container of its own, so the pictures and the sound are
// read side by side without either holding the other's packets.
struct MovieSound;
struct MovieSoundDeleter {
  void operator()(MovieSound* s) const;
};
using MovieSoundHandle = std::unique_ptr<MovieSound, MovieSoundDeleter>;

// Opens the sound for decoding into interleaved 16-bit stereo at `rate`.
// Null with `error` empty: the movie has no sound; null with `error` set: the
// file or its sound cannot be opened. Nothing is decoded yet.
MovieSoundHandle openMovieSound(const MovieSource& source, int rate, std::string& error);
// Decodes on and writes up to `frames` sample frames to `out` (2 * frames
// samples); returns how many were written. Fewer than asked only once the
// sound has ended (the end of the stream, a read error, or a run of packets
// that give no sound, as in a damaged file). Each call reads only the
// packets it needs.
std::size_t readMovieSound(MovieSound& s, std::int16_t* out, std::size_t frames);
bool movieSoundEnded(const MovieSound& s);

}  // namespace velm
