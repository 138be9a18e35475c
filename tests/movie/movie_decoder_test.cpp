// The movie decoder on movies made by the ffmpeg tool at test time: the
// picture due at a time, the end, the sound, a movie inside a larger file,
// and files that are missing, cut short or not movies at all.
#include "movie/movie_decoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "movie/test_movies.h"

namespace velm {
namespace {

namespace fs = std::filesystem;

struct Movies {
  std::string dir;
  std::string webm;
  std::string mp4;
  Movies() {
    dir = (fs::temp_directory_path() / ("velm_movie_test_" + std::to_string(::getpid()))).string();
    fs::create_directories(dir);
    webm = dir + "/colours.webm";
    mp4 = dir + "/colours.mp4";
    ok = !makeColourMovie(webm) && !makeColourMovie(mp4, true);
  }
  ~Movies() { fs::remove_all(dir); }
  bool ok = false;
};

const Movies& movies() {
  static const Movies m;
  return m;
}

// Blue, green, red of the centre pixel.
std::array<int, 3> centre(const std::vector<std::uint8_t>& bgra) {
  const std::size_t at =
      (static_cast<std::size_t>(kTestMovieHeight / 2) * kTestMovieWidth + kTestMovieWidth / 2) * 4;
  return {bgra[at], bgra[at + 1], bgra[at + 2]};
}

bool near(std::array<int, 3> got, std::array<int, 3> want) {
  for (int k = 0; k < 3; ++k) {
    if (std::abs(got[static_cast<std::size_t>(k)] - want[static_cast<std::size_t>(k)]) > 40) {
      return false;
    }
  }
  return true;
}

// The whole sound of a movie read in pieces of `piece` sample frames; false
// when it cannot be opened or has none.
bool readAllSound(const MovieSource& source, std::size_t piece, std::vector<std::int16_t>& pcm) {
  pcm.clear();
  std::string error;
  MovieSoundHandle s = openMovieSound(source, 44100, error);
  if (!s) return false;
  std::vector<std::int16_t> chunk(piece * 2);
  for (;;) {
    const std::size_t got = readMovieSound(*s, chunk.data(), piece);
    pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got * 2));
    if (got < piece) break;
  }
  return movieSoundEnded(*s) && readMovieSound(*s, chunk.data(), piece) == 0;
}

// Plays the movie at 16-ms steps up to `limit_ms`; the time it ended (-1
// when it did not).
std::int64_t playToEnd(MovieDecoder& d, std::int64_t limit_ms) {
  std::vector<std::uint8_t> bgra;
  for (std::int64_t t = 0; t <= limit_ms; t += 16) {
    if (movieFrameAt(d, t, bgra) == MovieStep::kEnded) return t;
  }
  return -1;
}

TEST(MovieDecoder, PicturesAtTimesInBothFormats) {
  ASSERT_TRUE(movies().ok) << "the ffmpeg tool could not make the test movies";
  for (const std::string& path : {movies().webm, movies().mp4}) {
    SCOPED_TRACE(path);
    std::string error;
    MovieHandle d = openMovie({path, 0, 0}, error);
    ASSERT_TRUE(d) << error;
    const MovieInfo& info = movieInfo(*d);
    EXPECT_EQ(info.width, kTestMovieWidth);
    EXPECT_EQ(info.height, kTestMovieHeight);
    EXPECT_NEAR(info.frames_per_second, 30.0, 0.01);
    EXPECT_TRUE(info.has_sound);
    const struct {
      std::int64_t ms;
      std::array<int, 3> bgr;
    } cases[] = {{0, {0, 0, 255}},   {200, {0, 0, 255}}, {500, {0, 255, 0}},
                 {790, {0, 255, 0}}, {850, {255, 0, 0}}, {1150, {255, 0, 0}}};
    std::vector<std::uint8_t> bgra;
    std::array<int, 3> shown{};
    for (const auto& c : cases) {
      MovieStep step = movieFrameAt(*d, c.ms, bgra);
      ASSERT_NE(step, MovieStep::kEnded) << "at " << c.ms << " ms";
      if (step == MovieStep::kNewPicture) {
        ASSERT_EQ(bgra.size(), std::size_t{kTestMovieWidth} * kTestMovieHeight * 4);
        shown = centre(bgra);
        EXPECT_EQ(bgra[3], 255);
      }
      EXPECT_TRUE(near(shown, c.bgr))
          << "at " << c.ms << " ms: " << shown[0] << "," << shown[1] << "," << shown[2];
    }
    // The last picture keeps its 33 ms; then the movie has ended, and stays so.
    std::int64_t end = playToEnd(*d, 5000);
    EXPECT_GE(end, 1150);
    EXPECT_LE(end, 1300);
    EXPECT_EQ(movieFrameAt(*d, 6000, bgra), MovieStep::kEnded);
    EXPECT_TRUE(movieDamage(*d).empty());
  }
}

TEST(MovieDecoder, SoundIsTheToneAtTheMixRate) {
  ASSERT_TRUE(movies().ok);
  for (const std::string& path : {movies().webm, movies().mp4}) {
    SCOPED_TRACE(path);
    std::vector<std::int16_t> pcm;
    ASSERT_TRUE(readAllSound({path, 0, 0}, 735, pcm));
    const std::size_t frames = pcm.size() / 2;
    EXPECT_NEAR(static_cast<double>(frames), 1.2 * 44100, 0.05 * 44100);
    // Zero crossings of the left channel over the middle second: 2 x 440.
    int crossings = 0;
    double energy = 0;
    for (std::size_t i = 4410; i < 4410 + 44100 && i + 1 < frames; ++i) {
      if ((pcm[2 * i] < 0) != (pcm[2 * i + 2] < 0)) ++crossings;
      energy += static_cast<double>(pcm[2 * i]) * pcm[2 * i];
    }
    EXPECT_NEAR(crossings, 880, 20);
    EXPECT_GT(std::sqrt(energy / 44100), 1000);
    // Pieces of any size join into the same sound: nothing is lost or
    // repeated where one read ends and the next begins.
    for (std::size_t piece : {std::size_t{1}, std::size_t{4096}, std::size_t{200000}}) {
      std::vector<std::int16_t> again;
      ASSERT_TRUE(readAllSound({path, 0, 0}, piece, again));
      EXPECT_TRUE(again == pcm) << "pieces of " << piece;
    }
  }
}

TEST(MovieDecoder, MovieInsideALargerFile) {
  ASSERT_TRUE(movies().ok);
  // 1000 bytes before and 500 after, as in an archive entry.
  const std::string packed = movies().dir + "/packed.bin";
  {
    std::ifstream in(movies().webm, std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(packed, std::ios::binary);
    out << std::string(1000, 'x') << body << std::string(500, 'y');
  }
  const MovieSource entry{packed, 1000, static_cast<std::uint64_t>(fileSize(movies().webm))};
  std::string error;
  MovieHandle d = openMovie(entry, error);
  ASSERT_TRUE(d) << error;
  std::vector<std::uint8_t> bgra;
  ASSERT_EQ(movieFrameAt(*d, 100, bgra), MovieStep::kNewPicture);
  EXPECT_TRUE(near(centre(bgra), {0, 0, 255}));
  EXPECT_GE(playToEnd(*d, 5000), 1150);
  std::vector<std::int16_t> pcm;
  ASSERT_TRUE(readAllSound(entry, 4096, pcm));
  EXPECT_GT(pcm.size(), 2u * 44100);
}

TEST(MovieDecoder, BadFilesAreRefusedOrEndWithoutHanging) {
  ASSERT_TRUE(movies().ok);
  const std::string& dir = movies().dir;
  const long whole = fileSize(movies().webm);
  ASSERT_FALSE(copyPrefix(movies().webm, dir + "/head.webm", 200));
  ASSERT_FALSE(copyPrefix(movies().webm, dir + "/half.webm", whole / 2));
  ASSERT_FALSE(copyPrefix(movies().mp4, dir + "/half.mp4", fileSize(movies().mp4) / 2));
  {
    std::ofstream(dir + "/empty.webm");
    std::ofstream junk(dir + "/junk.webm", std::ios::binary);
    for (int i = 0; i < 5000; ++i) junk.put(static_cast<char>((i * 7919) & 0xFF));
  }
  const struct {
    const char* name;
    bool opens;        // the container can be opened at all
    bool full_length;  // every picture is there
  } cases[] = {
      {"absent.webm", false, false}, {"empty.webm", false, false}, {"junk.webm", false, false},
      {"head.webm", false, false},   {"half.webm", true, false},   {"half.mp4", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    MovieHandle d = openMovie({dir + "/" + c.name, 0, 0}, error);
    if (!c.opens) {
      EXPECT_FALSE(d);
      EXPECT_FALSE(error.empty());
      error.clear();
      EXPECT_FALSE(openMovieSound({dir + "/" + c.name, 0, 0}, 44100, error));
      EXPECT_FALSE(error.empty());
      continue;
    }
    ASSERT_TRUE(d) << error;
    const std::int64_t end = playToEnd(*d, 10000);
    EXPECT_GE(end, 0) << "the movie never ended";
    EXPECT_LT(moviePicturesDecoded(*d), 30);
    // The sound ends where the file does.
    std::vector<std::int16_t> pcm;
    EXPECT_TRUE(readAllSound({dir + "/" + c.name, 0, 0}, 4096, pcm));
    EXPECT_LT(pcm.size(), 2u * 44100);
  }
}

}  // namespace
}  // namespace velm
