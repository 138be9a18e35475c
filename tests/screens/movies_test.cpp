// Movies played by ANIM on fixture games in the headless player: the
// picture of a known time in the back buffer, the sound in the captured
// audio, the script going on after the last picture, and movies that are
// missing, cut short or named outside the game's folders; an hour-long movie
// starts at once and its sound goes on past the sound buffer's length.
#include "screens/movies.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <filesystem>

#include "archive/resource_archive.h"
#include "engine/startup.h"
#include "fixture_game.h"
#include "movie/test_movies.h"
#include "platform/files.h"

namespace velm {
namespace {

namespace fs = std::filesystem;

// The test movie, made once for this program.
const std::string& colourMovie() {
  static const std::string path = [] {
    std::string dir = makeTestDir("movie_source");
    std::string p = dir + "/colours.webm";
    return makeColourMovie(p) ? std::string() : p;
  }();
  return path;
}

// An hour-long movie, made once for this program.
const std::string& longMovie() {
  static const std::string path = [] {
    std::string dir = makeTestDir("movie_long_source");
    std::string p = dir + "/hour.mkv";
    return makeLongMovie(p, 3600) ? std::string() : p;
  }();
  return path;
}

struct MovieGame {
  std::string dir;
  EngineRun run;
  MovieGame(const std::string& name, const std::string& start_script, bool with_long = false) {
    dir = makeTestDir(name);
    FixtureGame game;
    game.scripts["_start"] = start_script;
    game.config.default_volumes.fill(255);
    std::string error;
    EXPECT_FALSE(buildFixtureGame(game, dir, error)) << error;
    fs::create_directories(dir + "/vl_anim");
    fs::copy_file(colourMovie(), dir + "/vl_anim/colours.webm");
    fs::copy_file(colourMovie(), dir + "/plain.webm");
    copyPrefix(colourMovie(), dir + "/vl_anim/cut.webm", fileSize(colourMovie()) / 2);
    if (with_long) fs::copy_file(longMovie(), dir + "/vl_anim/hour.mkv");
    run.platform.captureAudio(true);
    EXPECT_TRUE(run.start(dir));
  }
  Engine& e() { return run.e(); }
  // Blue, green, red of a back-buffer pixel.
  std::array<int, 3> pixel(int x, int y) {
    const FrameBuffer& b = run.platform.backBuffer();
    const std::size_t at = (static_cast<std::size_t>(y) * b.width + x) * 4;
    return {b.pixels[at], b.pixels[at + 1], b.pixels[at + 2]};
  }
  bool reported(const std::string& part) { return !movieReport(part).empty(); }
  // The first report about a movie that holds `part` ("" when none does).
  std::string movieReport(const std::string& part = "") {
    for (const auto& r : e().reports) {
      if (r.rfind("ANIM ", 0) == 0 && r.find(part) != std::string::npos) return r;
    }
    return "";
  }
};

bool near(std::array<int, 3> got, std::array<int, 3> want) {
  for (int k = 0; k < 3; ++k) {
    if (std::abs(got[static_cast<std::size_t>(k)] - want[static_cast<std::size_t>(k)]) > 40) {
      return false;
    }
  }
  return true;
}

// The most memory the process has held so far (KiB).
long peakKib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Root-mean-square level and zero crossings of the left channel of captured
// stereo between two times.
double level(const std::vector<std::int16_t>& pcm, double from_s, double to_s, int& crossings) {
  double energy = 0;
  crossings = 0;
  const auto a = static_cast<std::size_t>(from_s * 44100),
             b = static_cast<std::size_t>(to_s * 44100);
  for (std::size_t i = a; i < b; ++i) {
    if ((pcm[2 * i] < 0) != (pcm[2 * i + 2] < 0)) ++crossings;
    energy += static_cast<double>(pcm[2 * i]) * pcm[2 * i];
  }
  return std::sqrt(energy / static_cast<double>(b - a));
}

TEST(Movies, PlaysCentredWithSoundThenTheScriptGoesOn) {
  ASSERT_FALSE(colourMovie().empty()) << "the ffmpeg tool could not make the test movie";
  MovieGame g("movie_plays", "@ANIM colours.webm\n!V0=1\n@STOP\n");
  // 640 x 480 picture, 320 x 240 movie: centred at (160, 120).
  const struct {
    int frame;  // frames run so far (16 ms each)
    std::array<int, 3> centre;
  } cases[] = {{6, {0, 0, 255}}, {31, {0, 255, 0}}, {56, {255, 0, 0}}};
  int ran = 0;
  for (const auto& c : cases) {
    ran += g.run.runFrames(c.frame - ran);
    SCOPED_TRACE("frame " + std::to_string(ran));
    EXPECT_TRUE(moviePlaying(g.e()));
    EXPECT_EQ(g.e().vars.v[0], 0) << "the script ran on during the movie";
    EXPECT_TRUE(near(g.pixel(320, 240), c.centre));
    EXPECT_TRUE(near(g.pixel(161, 121), c.centre));
    EXPECT_TRUE(near(g.pixel(478, 358), c.centre));
    for (auto [x, y] : {std::pair{150, 240}, {320, 110}, {490, 240}, {320, 370}, {0, 0}}) {
      EXPECT_TRUE(near(g.pixel(x, y), {0, 0, 0})) << x << "," << y;
    }
  }
  // 1.2 s of movie is 75 frames; the next record runs once it has ended.
  g.run.runFrames(90 - ran);
  EXPECT_FALSE(moviePlaying(g.e()));
  EXPECT_EQ(g.e().vars.v[0], 1);
  EXPECT_EQ(g.movieReport(), "");
  // The tone is in the captured audio while the movie plays, then silence.
  const auto& pcm = g.run.platform.capturedAudio();
  ASSERT_GT(pcm.size(), 2u * 44100 * 14 / 10);
  int crossings = 0;
  EXPECT_GT(level(pcm, 0.2, 1.0, crossings), 500);
  EXPECT_NEAR(crossings, 2 * 440 * 0.8, 20);
  EXPECT_EQ(level(pcm, 1.3, 1.4, crossings), 0);
}

TEST(Movies, AnHourLongMovieShowsAtOnceAndKeepsItsSound) {
  ASSERT_FALSE(longMovie().empty()) << "the ffmpeg tool could not make the long movie";
  MovieGame g("movie_long", "@ANIM hour.mkv\n!V0=1\n@STOP\n", true);
  const long peak_before = peakKib();
  // The 32 x 24 red picture is centred at (320, 240) in the 640 x 480 picture.
  int ran = 0;
  while (ran < 3 && !(moviePlaying(g.e()) && near(g.pixel(320, 240), {0, 0, 255}))) {
    ran += g.run.runFrames(1);
  }
  EXPECT_TRUE(moviePlaying(g.e()));
  EXPECT_TRUE(near(g.pixel(320, 240), {0, 0, 255})) << "no movie picture within 3 frames";
  EXPECT_TRUE(near(g.pixel(300, 240), {0, 0, 0}));
  // Three seconds on, each second has its own pitch (300, 400, 500 Hz): the
  // two-second sound buffer has been refilled behind the play position,
  // without gaps and without playing old sound again.
  ran += g.run.runFrames(200 - ran);
  EXPECT_TRUE(moviePlaying(g.e()));
  EXPECT_EQ(g.e().vars.v[0], 0);
  const auto& pcm = g.run.platform.capturedAudio();
  ASSERT_GT(pcm.size(), 2u * 44100 * 3);
  for (int second = 0; second < 3; ++second) {
    SCOPED_TRACE(second);
    int crossings = 0;
    EXPECT_GT(level(pcm, second + 0.15, second + 0.85, crossings), 500);
    EXPECT_NEAR(crossings, 2 * (300 + 100 * second) * 0.7, 20);
  }
  EXPECT_EQ(g.movieReport(), "");
  // Half an hour of sound decoded at once would take 300 MiB; played as it
  // streams the movie holds a few MiB.
  EXPECT_LT(peakKib() - peak_before, 64 * 1024);
}

TEST(Movies, BadMoviesAreReportedAndSkipped) {
  ASSERT_FALSE(colourMovie().empty());
  const struct {
    const char* name;
    const char* report;  // part of the report ("" = none)
    int frames_at_most;  // until the script has gone on
  } cases[] = {
      // Script names reach the engine upper-cased.
      {"absent.webm", "vl_anim\\ABSENT.WEBM: missing", 1},
      {"../escape.webm", "leaves the game's folders", 1},
      {"#/etc/passwd", "leaves the game's folders", 1},
      {"#_CONFIG.VLM", "ANIM _CONFIG.VLM: ", 1},
      {"cut.webm", "cut short", 60},
      {"#plain.webm", "", 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MovieGame g(std::string("movie_bad_") + std::to_string(&c - cases),
                std::string("@ANIM ") + c.name + "\n!V0=1\n@STOP\n");
    int ran = 0;
    while (ran < c.frames_at_most && g.e().vars.v[0] == 0) ran += g.run.runFrames(1);
    EXPECT_EQ(g.e().vars.v[0], 1) << "the script did not go on";
    if (*c.report != 0) {
      EXPECT_TRUE(g.reported(c.report)) << g.movieReport();
    } else {
      EXPECT_EQ(g.movieReport(), "");
    }
  }
}

TEST(Movies, PlaysFromTheAnimationArchive) {
  ASSERT_FALSE(colourMovie().empty());
  MovieGame g("movie_archive", "@ANIM packed.webm\n!V0=1\n@STOP\n");
  // No plain file of that name: the entry of vl_anim.vlm is read in place.
  auto bytes = readFile(colourMovie());
  ASSERT_TRUE(bytes);
  const ArchiveInput entries[] = {{"OTHER.BIN", Bytes(3000, 7)}, {"PACKED.WEBM", *bytes}};
  std::string error;
  ASSERT_FALSE(writeResourceArchive(g.dir + "/vl_anim.vlm", entries, error)) << error;
  g.run.runFrames(31);
  EXPECT_TRUE(moviePlaying(g.e()));
  EXPECT_TRUE(near(g.pixel(320, 240), {0, 255, 0}));
  g.run.runFrames(60);
  EXPECT_EQ(g.e().vars.v[0], 1);
  EXPECT_EQ(g.movieReport(), "");
}

}  // namespace
}  // namespace velm
