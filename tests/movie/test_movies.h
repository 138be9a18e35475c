// Small movies for tests, made with the ffmpeg command-line tool at test
// time: 320 x 240 at 30 pictures a second, red for 0.4 s, then green, then
// blue, with a 440 Hz tone for the whole 1.2 s.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace velm {

inline constexpr int kTestMovieWidth = 320;
inline constexpr int kTestMovieHeight = 240;

// Writes the movie to `path` in the format the README recommends (WebM with
// VP9 and Opus) or, with `mp4`, H.264 and AAC in MP4. True = failed.
inline bool makeColourMovie(const std::string& path, bool mp4 = false) {
  const std::string codecs = mp4 ? "-c:v libx264 -preset ultrafast -c:a aac -movflags +faststart"
                                 : "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 200k "
                                   "-c:a libopus -b:a 64k";
  const std::string cmd =
      "ffmpeg -nostdin -hide_banner -loglevel error -y"
      " -f lavfi -i color=c=red:s=320x240:r=30:d=0.4"
      " -f lavfi -i color=c=lime:s=320x240:r=30:d=0.4"
      " -f lavfi -i color=c=blue:s=320x240:r=30:d=0.4"
      " -f lavfi -i sine=frequency=440:duration=1.2:sample_rate=48000"
      " -filter_complex \"[0][1][2]concat=n=3:v=1:a=0,format=yuv420p[v]\""
      " -map \"[v]\" -map 3 " +
      codecs + " '" + path + "'";
  return std::system(cmd.c_str()) != 0;
}

// A long movie that is quick to make and small: `seconds` of a red 32 x 24
// picture at one picture a second (VP9) with a tone as 8-bit PCM at 4000 Hz,
// in Matroska. The tone's pitch steps each second through 300, 400, 500 and
// 600 Hz and again, so a second of sound tells where in the movie it is from.
// True = failed.
inline bool makeLongMovie(const std::string& path, int seconds) {
  const std::string d = std::to_string(seconds);
  const std::string cmd =
      "ffmpeg -nostdin -hide_banner -loglevel error -y"
      " -f lavfi -i color=c=red:s=32x24:r=1:d=" +
      d + " -f lavfi -i 'aevalsrc=sin(2*PI*t*(300+100*mod(floor(t)\\,4))):s=4000:d=" + d + "'" +
      " -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -pix_fmt yuv420p -c:a pcm_u8 '" + path + "'";
  return std::system(cmd.c_str()) != 0;
}

// The first `keep` bytes of `from` written to `to`. True = failed.
inline bool copyPrefix(const std::string& from, const std::string& to, long keep) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) return true;
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (out == nullptr) {
    std::fclose(in);
    return true;
  }
  long left = keep;
  char buf[4096];
  while (left > 0) {
    std::size_t n = std::fread(buf, 1, left < 4096 ? static_cast<std::size_t>(left) : 4096, in);
    if (n == 0) break;
    std::fwrite(buf, 1, n, out);
    left -= static_cast<long>(n);
  }
  std::fclose(in);
  return std::fclose(out) != 0;
}

inline long fileSize(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return -1;
  std::fseek(f, 0, SEEK_END);
  long n = std::ftell(f);
  std::fclose(f);
  return n;
}

}  // namespace velm
