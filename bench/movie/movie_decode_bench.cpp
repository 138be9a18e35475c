// Movie playback cost: a 1280 x 720 movie at 30 pictures a second, made
// here with the ffmpeg tool, decoded picture by picture at the play times of
// 16-ms frames, converted to BGRA and copied into a back buffer of the
// picture's size. The counter core_per_movie_second is the processor time
// (user + system, whole process) one second of movie costs; 1.0 is a whole
// core.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "movie/movie_decoder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kSeconds = 4.0;

// A moving test pattern with a tone, in the given codecs; "" when ffmpeg failed.
std::string makeMovie(const std::string& name, const std::string& codecs) {
  const fs::path dir =
      fs::temp_directory_path() / ("velm_movie_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / name).string();
  const std::string cmd =
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=1280x720:r=30:d=4"
      " -f lavfi -i sine=frequency=440:duration=4 -pix_fmt yuv420p " +
      codecs + " '" + path + "'";
  return std::system(cmd.c_str()) == 0 ? path : std::string();
}

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void playWhole(benchmark::State& state, const std::string& path) {
  if (path.empty()) {
    state.SkipWithError("the ffmpeg tool could not make the movie");
    return;
  }
  std::vector<std::uint8_t> back(static_cast<std::size_t>(kWidth) * kHeight * 4);
  std::vector<std::uint8_t> picture;
  double cpu = 0;
  std::int64_t pictures = 0;
  for (auto _ : state) {
    const double start = cpuSeconds();
    std::string error;
    velm::MovieHandle d = velm::openMovie({path, 0, 0}, error);
    if (!d) {
      state.SkipWithError(error.c_str());
      return;
    }
    for (std::int64_t ms = 0;; ms += 16) {
      const velm::MovieStep step = velm::movieFrameAt(*d, ms, picture);
      if (step == velm::MovieStep::kEnded) break;
      if (step == velm::MovieStep::kNewPicture) {
        std::memcpy(back.data(), picture.data(), back.size());
        ++pictures;
      }
    }
    std::vector<std::int16_t> sound;
    velm::MovieSoundHandle s = velm::openMovieSound({path, 0, 0}, 44100, error);
    sound.resize(735 * 2);
    while (s && velm::readMovieSound(*s, sound.data(), 735) == 735) {
    }
    benchmark::DoNotOptimize(back.data());
    cpu += cpuSeconds() - start;
  }
  state.counters["core_per_movie_second"] =
      cpu / (static_cast<double>(state.iterations()) * kSeconds);
  state.counters["pictures"] =
      static_cast<double>(pictures) / static_cast<double>(state.iterations());
}

void BM_MovieVp9Opus(benchmark::State& state) {
  static const std::string path =
      makeMovie("vp9.webm", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 2M -c:a libopus");
  playWhole(state, path);
}
void BM_MovieH264Aac(benchmark::State& state) {
  static const std::string path =
      makeMovie("h264.mp4", "-c:v libx264 -preset veryfast -b:v 2M -c:a aac");
  playWhole(state, path);
}
void BM_MovieVp8Vorbis(benchmark::State& state) {
  static const std::string path =
      makeMovie("vp8.webm", "-c:v libvpx -deadline realtime -cpu-used 8 -b:v 2M -c:a libvorbis");
  playWhole(state, path);
}
BENCHMARK(BM_MovieVp9Opus)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MovieH264Aac)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MovieVp8Vorbis)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
