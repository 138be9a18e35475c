// The rasteriser on the installed IPA fonts, the atlas rendered from it (one
// and two threads) and the on-disk atlas cache.
#include "platform/fonts/fonts.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/cp932.h"
#include "platform/files.h"
#include "text/text_renderer.h"

namespace velm {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

const std::string kMincho = "\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9";  // ＭＳ 明朝
const std::string kGothic =
    "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";      // ＭＳ ゴシック
const std::string kMeiryo = "\x83\x81\x83\x43\x83\x8a\x83\x49";  // メイリオ

TEST(Fonts, WindowsNamesResolveToMinchoOrGothicFaces) {
  struct Case {
    std::string name;
    const char* family_word;
  };
  for (const Case& c : {Case{kMincho, "mincho"}, Case{kGothic, "gothic"}, Case{kMeiryo, "gothic"},
                        Case{"\x49\x50\x41\x96\xbe\x92\xa9", "mincho"}}) {  // IPA明朝
    SCOPED_TRACE(cp932ToUtf8Lossy(c.name));
    const std::optional<FontFile> f = resolveFont(c.name, false);
    ASSERT_TRUE(f.has_value());
    EXPECT_NE(lower(f->path).find(c.family_word), std::string::npos) << f->path;
    EXPECT_FALSE(f->synthetic_bold);
  }
  // The IPA faces have no bold cut: bold is made from the outlines.
  const std::optional<FontFile> bold = resolveFont(kGothic, true);
  ASSERT_TRUE(bold.has_value());
  EXPECT_TRUE(bold->synthetic_bold);
  // A name that is not CP932 at all cannot be resolved.
  EXPECT_FALSE(resolveFont("\x82", false).has_value());
}

TEST(Fonts, InstalledFontsAreJapaneseNamesInCp932) {
  const std::vector<std::string> fonts = installedFonts();
  const std::string ipa_gothic = "IPA\x83\x53\x83\x56\x83\x62\x83\x4e";  // IPAゴシック
  const std::string ipa_mincho = "IPA\x96\xbe\x92\xa9";                  // IPA明朝
  EXPECT_NE(std::find(fonts.begin(), fonts.end(), ipa_gothic), fonts.end());
  EXPECT_NE(std::find(fonts.begin(), fonts.end(), ipa_mincho), fonts.end());
  EXPECT_TRUE(std::is_sorted(fonts.begin(), fonts.end()));
  EXPECT_EQ(std::adjacent_find(fonts.begin(), fonts.end()), fonts.end());
  for (const std::string& name : fonts) {
    EXPECT_NE(name[0], '@');
    bool double_byte = false;
    for (std::size_t i = 0; i < name.size(); i += charLength(name, i)) {
      double_byte |= charLength(name, i) == 2;
    }
    EXPECT_TRUE(double_byte) << cp932ToUtf8Lossy(name);
  }
  EXPECT_EQ(installedFonts(), fonts);  // a stable order
}

TEST(Fonts, PixelSizeFollowsDotsPerInch) {
  EXPECT_EQ(fontPixelSize(24, 96), 32);
  EXPECT_EQ(fontPixelSize(24, 120), 32);  // 19 pt at 120 dpi
  EXPECT_EQ(fontPixelSize(18, 96), 24);
  EXPECT_EQ(fontPixelSize(24, 0), 32);  // an unknown dpi counts as 96
}

TEST(Fonts, RasterisesGreyLevelsWithMetrics) {
  const std::optional<FontFile> f = resolveFont(kGothic, false);
  ASSERT_TRUE(f.has_value());
  std::optional<GlyphRasteriser> r = openRasteriser(*f, 32);
  ASSERT_TRUE(r.has_value());
  GlyphBitmap g;
  ASSERT_FALSE(rasteriseGlyph(*r, 0x82A0, g));  // あ
  EXPECT_GT(g.width, 16);
  EXPECT_GT(g.height, 16);
  EXPECT_EQ(g.pitch, (g.width + 3) & ~3);
  EXPECT_GT(g.ascent, 20);
  EXPECT_LE(g.origin_y, g.ascent);
  ASSERT_EQ(g.grey.size(), static_cast<std::size_t>(g.pitch) * g.height);
  EXPECT_EQ(*std::max_element(g.grey.begin(), g.grey.end()), 64);

  ASSERT_FALSE(rasteriseGlyph(*r, 0xB1, g));  // half-width ｱ
  EXPECT_GT(g.width, 0);
  ASSERT_FALSE(rasteriseGlyph(*r, ' ', g));  // a space has an empty box
  EXPECT_EQ(static_cast<std::size_t>(g.pitch) * g.height, 0u);
  EXPECT_TRUE(rasteriseGlyph(*r, 0x80, g));    // not a character of the code page
  EXPECT_TRUE(rasteriseGlyph(*r, 0x81FD, g));  // no such double byte
  FontFile missing;
  missing.path = "/nonexistent/font.ttf";
  EXPECT_FALSE(openRasteriser(missing, 32).has_value());
  EXPECT_FALSE(openRasteriser(*f, 0).has_value());
}

// A small atlas keeps the tests quick; the benchmark builds the full size.
constexpr int kSmallSize = 9;  // 12 px em
constexpr int kSmallCell = kSmallSize + 16;

TEST(Atlas, TwoThreadsGiveTheSameBytesAsOne) {
  const std::optional<FontFile> f = resolveFont(kMincho, false);
  ASSERT_TRUE(f.has_value());
  GlyphAtlas one, two;
  makeAtlas(one, kSmallCell);
  makeAtlas(two, kSmallCell);
  const int px = fontPixelSize(kSmallSize, 96);
  const int n1 = renderAtlasCells(one, *f, px, 1);
  const int n2 = renderAtlasCells(two, *f, px, 2);
  EXPECT_GT(n1, 6000);
  EXPECT_EQ(n1, n2);
  EXPECT_TRUE(one.data == two.data);

  const std::size_t plane = kSmallCell * kSmallCell;
  auto cellHasInk = [&](unsigned code) {
    const std::uint8_t* p = one.data.data() + 2 * plane * glyphCellIndex(code);
    return std::any_of(p, p + 2 * plane, [](std::uint8_t b) { return b != 0; });
  };
  EXPECT_TRUE(cellHasInk(0x82A0));  // あ
  EXPECT_TRUE(cellHasInk(0xB1));    // ｱ
  EXPECT_TRUE(cellHasInk('A'));
  EXPECT_FALSE(cellHasInk(' '));
  EXPECT_FALSE(cellHasInk(0x80));
  EXPECT_FALSE(cellHasInk(0x817F));

  // The halo reaches past the glyph: some pixel is dark rim (alpha without
  // brightness) next to the character.
  const std::uint8_t* a = one.data.data() + 2 * plane * glyphCellIndex(0x82A0);
  int rim = 0;
  for (std::size_t i = 0; i < plane; ++i) rim += a[i] == 0 && a[plane + i] > 64;
  EXPECT_GT(rim, 10);
}

class AtlasCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("velm-atlas-test-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    options_.cache_dir = dir_.string();
    options_.threads = 2;
    font_.name = kGothic;
    font_.size = kSmallSize;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string onlyCacheFile() const {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) files.push_back(e.path());
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? "" : files[0];
  }

  std::filesystem::path dir_;
  AtlasBuildOptions options_;
  FontChoice font_;
};

TEST_F(AtlasCacheTest, SecondBuildComesFromTheCacheWithTheSameBytes) {
  GlyphAtlas first, second;
  AtlasBuildReport r1, r2;
  ASSERT_FALSE(renderGlyphCache(first, kSmallCell, font_, options_, &r1));
  EXPECT_FALSE(r1.from_cache);
  EXPECT_TRUE(r1.cache_written);
  ASSERT_FALSE(renderGlyphCache(second, kSmallCell, font_, options_, &r2));
  EXPECT_TRUE(r2.from_cache);
  EXPECT_EQ(second.cell, kSmallCell);
  EXPECT_TRUE(first.data == second.data);

  // Another cell size, size or bold is another atlas, not this one.
  GlyphAtlas other;
  AtlasBuildReport r3;
  FontChoice bold = font_;
  bold.bold = true;
  ASSERT_FALSE(renderGlyphCache(other, kSmallCell, bold, options_, &r3));
  EXPECT_FALSE(r3.from_cache);
  EXPECT_FALSE(other.data == first.data);
}

TEST_F(AtlasCacheTest, DamagedOrMismatchedCacheIsIgnoredAndRebuilt) {
  GlyphAtlas reference;
  ASSERT_FALSE(renderGlyphCache(reference, kSmallCell, font_, options_));
  const std::string path = onlyCacheFile();
  const std::optional<Bytes> good = readFile(path);
  ASSERT_TRUE(good.has_value());

  struct Damage {
    const char* what;
    std::function<void(Bytes&)> apply;
  };
  const Damage damages[] = {
      {"one atlas byte flipped", [](Bytes& b) { b[b.size() / 2] ^= 0x01; }},
      {"truncated", [](Bytes& b) { b.resize(b.size() - 1000); }},
      {"trailing bytes", [](Bytes& b) { b.push_back(0); }},
      {"header only", [](Bytes& b) { b.resize(40); }},
      {"empty file", [](Bytes& b) { b.clear(); }},
      {"other cell size in the header", [](Bytes& b) { b[12] ^= 0x04; }},
      {"other font file size in the header", [](Bytes& b) { b[32] ^= 0x01; }},
      {"huge path length", [](Bytes& b) { b[64] = b[65] = b[66] = b[67] = 0xFF; }},
      {"not an atlas at all", [](Bytes& b) { std::fill(b.begin(), b.end(), 0xA5); }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    Bytes bad = *good;
    d.apply(bad);
    ASSERT_FALSE(writeFileAtomic(path, bad));
    GlyphAtlas atlas;
    AtlasBuildReport report;
    ASSERT_FALSE(renderGlyphCache(atlas, kSmallCell, font_, options_, &report));
    EXPECT_FALSE(report.from_cache);
    EXPECT_TRUE(atlas.data == reference.data);
    EXPECT_TRUE(report.cache_written);  // and the file is good again
    EXPECT_TRUE(readFile(path) == good);
  }
}

TEST_F(AtlasCacheTest, KeyMismatchIsRefusedAndLeavesTheAtlas) {
  const std::optional<FontFile> f = resolveFont(kGothic, false);
  ASSERT_TRUE(f.has_value());
  GlyphAtlas atlas;
  makeAtlas(atlas, kSmallCell);
  atlas.data[100] = 7;
  AtlasCacheKey key;
  key.font_path = f->path;
  key.font_file_size = 1234;
  key.font_mtime_ns = 99;
  key.pixel_size = 12;
  key.cell = kSmallCell;
  const std::string path = atlasCachePath(dir_.string(), key);
  ASSERT_FALSE(saveAtlasCache(path, key, atlas));

  GlyphAtlas loaded;
  EXPECT_FALSE(loadAtlasCache(path, key, loaded));
  EXPECT_EQ(loaded.data[100], 7);
  struct Change {
    const char* what;
    std::function<void(AtlasCacheKey&)> apply;
  };
  const Change changes[] = {
      {"font modified", [](AtlasCacheKey& k) { k.font_mtime_ns = 100; }},
      {"font file size", [](AtlasCacheKey& k) { k.font_file_size = 1235; }},
      {"another file", [](AtlasCacheKey& k) { k.font_path += "x"; }},
      {"face index", [](AtlasCacheKey& k) { k.face_index = 1; }},
      {"pixel size", [](AtlasCacheKey& k) { k.pixel_size = 13; }},
      {"bold", [](AtlasCacheKey& k) { k.bold = true; }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    AtlasCacheKey other = key;
    c.apply(other);
    GlyphAtlas untouched;
    makeAtlas(untouched, 5);
    EXPECT_TRUE(loadAtlasCache(path, other, untouched));
    EXPECT_EQ(untouched.cell, 5);
  }
  // An atlas that does not fit its key is not written.
  GlyphAtlas wrong;
  makeAtlas(wrong, kSmallCell + 1);
  EXPECT_TRUE(saveAtlasCache(path, key, wrong));
}

// A process killed while writing an atlas leaves its temporary file; the
// next start removes it once it is older than a minute, leaves a younger one
// (a write that may still be running) alone, and keeps only the most
// recently used atlases.
TEST_F(AtlasCacheTest, StartRemovesCutOffWritesAndKeepsTheNewestAtlases) {
  namespace fs = std::filesystem;
  fs::create_directories(dir_);
  const std::string pattern = (dir_ / "atlas-0000000000000001.bin.tmp-XXXXXX").string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string name = pattern;
    const int fd = ::mkstemp(name.data());
    if (fd >= 0 && ::write(fd, "partial", 7) == 7) ::pause();
    ::_exit(1);
  }
  std::vector<fs::path> left;
  for (int i = 0; i < 500 && left.empty(); ++i) {
    for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path());
    if (left.empty()) ::usleep(10000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_EQ(left.size(), 1u);
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(left[0], now - std::chrono::minutes(2));
  const fs::path young = dir_ / "atlas-0000000000000002.bin.tmp-abcdef";
  std::ofstream(young) << "x";
  const fs::path other = dir_ / "notes.txt";
  std::ofstream(other) << "x";
  std::vector<fs::path> old_atlases;
  for (int i = 0; i < 6; ++i) {
    old_atlases.push_back(dir_ / ("atlas-00000000000000a" + std::to_string(i) + ".bin"));
    std::ofstream(old_atlases.back()) << "x";
    fs::last_write_time(old_atlases.back(), now - std::chrono::hours(10 - i));
  }

  GlyphAtlas atlas;
  AtlasBuildReport report;
  ASSERT_FALSE(renderGlyphCache(atlas, kSmallCell, font_, options_, &report));
  EXPECT_TRUE(report.cache_written);
  EXPECT_FALSE(fs::exists(left[0]));
  EXPECT_TRUE(fs::exists(young));
  EXPECT_TRUE(fs::exists(other));
  // The new atlas and the three most recent of the old ones.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(fs::exists(old_atlases[i]), i >= 3) << i;
  int atlases = 0;
  for (const auto& e : fs::directory_iterator(dir_)) {
    const std::string name = e.path().filename().string();
    atlases += name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0;
  }
  EXPECT_EQ(atlases, kAtlasCacheKeep);
}

TEST_F(AtlasCacheTest, UnusableCacheFolderStillRendersTheAtlas) {
  std::filesystem::create_directories(dir_);
  std::ofstream(dir_ / "file") << "x";
  options_.cache_dir = (dir_ / "file" / "sub").string();  // cannot be created
  GlyphAtlas atlas;
  AtlasBuildReport report;
  ASSERT_FALSE(renderGlyphCache(atlas, kSmallCell, font_, options_, &report));
  EXPECT_FALSE(report.cache_written);
  EXPECT_GT(report.glyphs, 6000);
}

// Every character of the demo's text, at each of the three size steps and in
// both weights, fits the cell it is rendered into with its halo below and to
// the right (above and to the left the glyph's own placement decides). The
// cell is the one the engine
// gives the atlas when the game started at the smallest step (the cell is
// fixed at start-up; the size may grow afterwards).
TEST(Fonts, EveryGlyphOfTheDemoFitsItsCellAtEverySizeAndWeight) {
  std::string text;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(VELM_SOURCE_DIR) + "/demo/scripts")) {
    std::ifstream in(entry.path(), std::ios::binary);
    text += std::string(std::istreambuf_iterator<char>(in), {});
  }
  const std::string cp932 = utf8ToCp932Lossy(text);
  std::vector<unsigned> codes;
  for (std::size_t i = 0; i < cp932.size();) {
    std::size_t len = 1;
    const unsigned code = characterCode(cp932, i, &len);
    i += len;
    if (isRenderedCode(code)) codes.push_back(code);
  }
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  ASSERT_GT(codes.size(), 300u);

  constexpr int kBase = 20;  // the demo's size; the steps are -2, 0 and +2
  for (const std::string& name : {kMincho, kGothic}) {
    for (const bool bold : {false, true}) {
      for (const int size : {kBase - 2, kBase, kBase + 2}) {
        SCOPED_TRACE(std::to_string(size) + (bold ? " bold " : " ") + lower(name));
        const std::optional<FontFile> file = resolveFont(name, bold);
        ASSERT_TRUE(file.has_value());
        std::optional<GlyphRasteriser> r = openRasteriser(*file, fontPixelSize(size, 96));
        ASSERT_TRUE(r.has_value());
        const int f = atlasCellFor(kBase - 2 + 16, *r);
        GlyphBitmap glyph;
        int clipped = 0;
        for (const unsigned code : codes) {
          if (rasteriseGlyph(*r, code, glyph)) continue;
          // The ink lands from row ascent - origin_y + 2 and column
          // origin_x; its halo reaches 4 pixels further, and the filter
          // leaves the outer row and column empty, so a whole glyph ends 5
          // pixels inside the cell's bottom and right edges.
          const int top = glyph.ascent - glyph.origin_y + 2;
          const int left = glyph.origin_x;
          if (top < 0 || left < 0 || top + glyph.height + 5 > f || left + glyph.width + 5 > f) {
            if (++clipped <= 3) {
              ADD_FAILURE() << "code " << std::hex << code << std::dec << ": cell " << f
                            << ", ink rows " << top << "-" << top + glyph.height << ", columns "
                            << left << "-" << left + glyph.width;
            }
          }
        }
        EXPECT_EQ(clipped, 0);
      }
    }
  }
}

}  // namespace
}  // namespace velm
