// A movie's start: the headless player (a separate process, so that its peak
// memory is its own) runs a game whose first command plays a 1-second, a
// 5-minute or a 60-minute movie (32 x 24 VP9 at one picture a second, Opus
// sound at 48000 Hz, made here with the ffmpeg tool) and stops after the
// third frame, the first movie picture being drawn in the second. Counters:
//   to_first_picture_s  wall time from starting the process to its end (the
//                       engine's start-up is the 1-second movie's time);
//   cpu_s               the process's processor time (user + system), less
//                       disturbed than the wall time on a busy machine;
//   peak_mib            the process's peak resident memory (ru_maxrss).
// VELM_PLAYERS lists player binaries to measure side by side, separated by
// ':' (an older build against this one); by default this tree's velm. The
// games are built with this tree's velm-fixture.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path workDir() {
  static const fs::path dir =
      fs::temp_directory_path() / ("velm_movie_start_bench_" + std::to_string(::getpid()));
  return dir;
}

// A game that plays a movie of `seconds` at once, made once; "" when it
// cannot be made.
std::string makeGame(int seconds) {
  static std::map<int, std::string> made;
  if (auto it = made.find(seconds); it != made.end()) return it->second;
  const fs::path game = workDir() / ("game_" + std::to_string(seconds));
  fs::create_directories(game / "vl_anim");
  const fs::path script = workDir() / "start.S";
  std::ofstream(script) << "@ANIM movie.webm\n@STOP\n";
  const std::string d = std::to_string(seconds);
  const std::string make_movie =
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i color=c=red:s=32x24:r=1:d=" + d +
      " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + d +
      " -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -pix_fmt yuv420p -c:a libopus -b:a 16k '" +
      (game / "vl_anim" / "movie.webm").string() + "'";
  const std::string make_game = std::string("'") + VELM_FIXTURE + "' '" + game.string() +
                                "' _start='" + script.string() + "' >/dev/null";
  const bool failed = std::system(make_movie.c_str()) != 0 || std::system(make_game.c_str()) != 0;
  return made[seconds] = failed ? std::string() : game.string();
}

void movieStart(benchmark::State& state, const std::string& player, int seconds) {
  const std::string game = makeGame(seconds);
  if (game.empty()) {
    state.SkipWithError("the game or its movie could not be made");
    return;
  }
  const std::string save_dir = (workDir() / "save").string();
  double wall = 0;
  double cpu = 0;
  long peak_kib = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      std::freopen("/dev/null", "w", stderr);
      execl(player.c_str(), player.c_str(), "--headless", "--frames", "3", "--save-dir",
            save_dir.c_str(), game.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peak_kib = std::max(peak_kib, usage.ru_maxrss);
    cpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the player failed");
      return;
    }
  }
  state.counters["to_first_picture_s"] = wall / static_cast<double>(state.iterations());
  state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
  state.counters["peak_mib"] = static_cast<double>(peak_kib) / 1024.0;
}

// One benchmark for each player and movie length.
struct Register {
  Register() {
    const char* list = std::getenv("VELM_PLAYERS");
    std::string players = list != nullptr ? list : VELM_PLAYER;
    std::size_t from = 0;
    while (from <= players.size()) {
      std::size_t to = players.find(':', from);
      if (to == std::string::npos) to = players.size();
      const std::string player = players.substr(from, to - from);
      from = to + 1;
      if (player.empty()) continue;
      for (int seconds : {1, 300, 3600}) {
        benchmark::RegisterBenchmark(
            ("BM_MovieStart/" + std::to_string(seconds) + "s/" + player).c_str(),
            [player, seconds](benchmark::State& st) { movieStart(st, player, seconds); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
      }
    }
  }
} registered;

// Removes the movies and games when the benchmark program ends.
struct Cleanup {
  // The folder's name is made first, so that it outlives this object.
  Cleanup() { workDir(); }
  ~Cleanup() {
    std::error_code ec;
    fs::remove_all(workDir(), ec);
  }
} cleanup;

}  // namespace
