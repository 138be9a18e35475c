// Deterministic random-mutation runs of every reader of this module: each
// mutated input must give a result or a clear failure, never a crash, a read
// outside its buffer (the sanitizer build checks) or an unbounded allocation.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "archive/catalogue.h"
#include "archive/png_io.h"
#include "archive/resource_archive.h"
#include "test_util.h"

namespace velm {
namespace {

using test::makeScriptImage;

// Applies 1 to 4 random edits, each either flipping a bit, setting a random byte or an edge value,
// truncating at a position, overwriting a 16- or 32-bit field, or inserting 0 to 7 copies of a
// byte. Only raw mt19937 output reduced with % is used, so the same seed gives the same inputs on
// every standard library.
Bytes mutate(const Bytes& seed, std::mt19937& rng) {
  Bytes b = seed;
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int k = 0; k < edits; ++k) {
    // A truncation can empty the buffer. Adding one byte keeps the next rng() % b.size() from
    // dividing by zero.
    if (b.empty()) b.push_back(0);
    const std::size_t at = rng() % b.size();
    switch (rng() % 7) {
      case 0:
        b[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        break;
      case 1:
        b[at] = static_cast<std::uint8_t>(rng());
        break;
      case 2: {
        static constexpr std::uint8_t kEdges[] = {0, 1, 0x7F, 0x80, 0xFD, 0xFE, 0xFF};
        b[at] = kEdges[rng() % 7];
        break;
      }
      case 3:
        b.resize(at);
        break;
      case 4:
        // The field is written only when 4 bytes remain from at; otherwise this edit does nothing.
        if (at + 4 <= b.size()) storeU32(b.data() + at, static_cast<std::uint32_t>(rng()));
        break;
      case 5:
        if (at + 2 <= b.size()) storeU16(b.data() + at, static_cast<std::uint16_t>(rng()));
        break;
      default:
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), rng() % 8,
                 static_cast<std::uint8_t>(rng()));
    }
  }
  return b;
}

// Each byte is (i / 24) * 7, rising every six pixels, plus noise of 0 to 4 on about a third of the
// bytes. Bytes 0-23 are 0 plus noise and bytes 24-47 are 7 plus noise; the cast wraps values above
// 255.
Picture sample(int w, int h, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Picture p{w, h, Bytes(static_cast<std::size_t>(w) * h * 4)};
  for (std::size_t i = 0; i < p.pixels.size(); ++i) {
    p.pixels[i] = static_cast<std::uint8_t>((i / 24) * 7 + (rng() % 3 == 0 ? rng() % 5 : 0));
  }
  return p;
}

// Small limits keep lying headers cheap under the sanitizer.
constexpr PictureLimits kFuzzLimits{4u << 20};

// Eight seeds, two sizes under each of four flag settings, are cycled by run % seeds.size(). Any
// picture that decodes must have exactly width * height * 4 bytes.
TEST(Fuzz, PictureDecoder) {
  std::vector<Bytes> seeds;
  std::string error;
  for (int flags : {0, 0x80, 0x40, 0xC0}) {
    seeds.push_back(*encodePicture(sample(24, 10, 1), error, {flags}));
    seeds.push_back(*encodePicture(sample(7, 3, 2), error, {flags}));
  }
  std::mt19937 rng(1234);
  int decoded = 0;
  for (int run = 0; run < 6000; ++run) {
    const Bytes input = mutate(seeds[run % seeds.size()], rng);
    auto p = decodePicture(input, error, kFuzzLimits);
    if (p) {
      ++decoded;
      ASSERT_EQ(p->pixels.size(), std::size_t(p->width) * p->height * 4);
    }
  }
  // Some mutations (bytes 0-1, pixel literals) leave a valid picture.
  EXPECT_GT(decoded, 0);
}

TEST(Fuzz, PngDecoder) {
  std::string error;
  const Bytes seed = *encodePng(sample(9, 5, 3), error);
  std::mt19937 rng(99);
  for (int run = 0; run < 1500; ++run) {
    auto p = decodePng(mutate(seed, rng), error, kFuzzLimits);
    if (p) {
      ASSERT_EQ(p->pixels.size(), std::size_t(p->width) * p->height * 4);
    }
  }
}

// For every entry a mutated directory lists, archiveEntryData must return exactly e.size bytes, so
// no entry may point past the buffer. unpackCompiledScript's result is ignored; it only has to
// return.
TEST(Fuzz, ArchiveReadersAndScriptImages) {
  std::string error;
  const std::vector<ScriptArchiveInput> scripts = {
      {"_start", makeScriptImage({1, 2, 0}, {0, 2}, {"a", "bc"}, {"L0", "L1"}, 4)},
      {"B", makeScriptImage({0}, {}, {"z"}, {}, 2)}};
  const Bytes script_seed = *buildScriptArchive(scripts, error);
  const Bytes resource_seed = *buildResourceArchive(
      std::vector<ArchiveInput>{{"PIC", Bytes(40, 1), 0}, {"M01", Bytes(9, 2), 0}}, error);
  std::mt19937 rng(4321);
  for (int run = 0; run < 4000; ++run) {
    std::vector<std::string> reports;
    const Bytes s = mutate(script_seed, rng);
    const auto dir = readScriptArchive(s, reports);
    for (const auto& e : dir.entries) {
      const auto data = archiveEntryData(s, e);
      ASSERT_EQ(data.size(), e.size);
      unpackCompiledScript(data, error);
    }
    const Bytes r = mutate(resource_seed, rng);
    // The same mutated bytes are also read as a music archive, whose reader skips the magic check
    // and so reaches deeper into damaged headers.
    for (ArchiveKind kind : {ArchiveKind::kResource, ArchiveKind::kMusic}) {
      for (const auto& e : readResourceArchive(r, reports, kind).entries) {
        ASSERT_EQ(archiveEntryData(r, e).size(), e.size);
      }
    }
  }
}

// Plain write: the atomic writer's flush to disk would make the run slow.
void writeQuick(const std::filesystem::path& path, const Bytes& data) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

// Each run rewrites all four archives with fresh mutations and opens a new catalogue. openArchives
// may fail on a spoiled first volume, and every lookup after it must still cope. Only a located
// voice file is required to be readable.
TEST(Fuzz, CatalogueLookups) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(VELM_BINARY_DIR) / "archive_fuzz_game";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string error;
  const Bytes scr = *buildScriptArchive(
      std::vector<ScriptArchiveInput>{{"_start", makeScriptImage({0}, {1}, {"s"}, {"L"}, 1)}},
      error);
  const Bytes gra = *buildResourceArchive(
      std::vector<ArchiveInput>{{"BG", *encodePicture(sample(8, 4, 5), error), 0}}, error);
  const Bytes bgm =
      *buildResourceArchive(std::vector<ArchiveInput>{{"M01", Bytes(5, 1), 0}}, error);
  const Bytes cv =
      *buildResourceArchive(std::vector<ArchiveInput>{{"A.OGG", Bytes(5, 1), 0}}, error);
  std::mt19937 rng(777);
  for (int run = 0; run < 200; ++run) {
    writeQuick(dir / "vl_scr.vlm", mutate(scr, rng));
    writeQuick(dir / "vl_gra.vlm", mutate(gra, rng));
    writeQuick(dir / "vl_bgm.vlm", mutate(bgm, rng));
    writeQuick(dir / "vl_cv.vlm", mutate(cv, rng));
    ArchiveCatalogue c;
    c.game_dir = dir.string();
    std::vector<std::string> reports;
    openArchives(c, reports);
    loadCompiledScript(c, "_start", 0, reports);
    readPicture(c, "bg", reports, kFuzzLimits);
    pictureExists(c, "bg", {}, {});
    if (auto loc = startMusicTrack(c, 1)) readResource(*loc);
    if (auto loc = locatePlatformFile(c, c.voice_prefixes[0] + "a.ogg", reports)) {
      ASSERT_TRUE(readResource(*loc));
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace velm
