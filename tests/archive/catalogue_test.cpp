/*
 * Tests the archive catalogue against real files in a scratch game directory: script and picture
 * lookups across numbered volumes, the required first volumes, damaged archives, the alternative
 * directory, sound and music files, the second picture archive and picture existence, and the
 * resource archive and PNG codecs on their own. The GameDir fixture gives each test an empty
 * directory, its write helpers build archives there, and open() fills catalogue_ and reports_ from
 * whatever files exist at that moment. openArchives, the archive writers and writeFileAtomic all
 * return true on failure, so a successful step is asserted false.
 */
#include "archive/catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/png_io.h"
#include "archive/resource_archive.h"
#include "test_util.h"

namespace velm {
namespace {

namespace fs = std::filesystem;
using test::bytesOf;
using test::makeScriptImage;

// A scratch game directory under the build tree, emptied for each test.
class GameDir : public ::testing::Test {
 protected:
  // The directory is named after the running test and wiped before it is recreated, so files left
  // by an earlier or aborted run cannot change what openArchives finds.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(VELM_BINARY_DIR) / "archive_test_games" / info->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    catalogue_.game_dir = dir_.string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& rel) const { return (dir_ / rel).string(); }

  // Parent directories are created first so that a relative path such as "cd/vl_scr.vlm" can be
  // written into a subfolder.
  void writeScripts(const std::string& rel, std::vector<ScriptArchiveInput> scripts) {
    std::string error;
    fs::create_directories(fs::path(path(rel)).parent_path());
    ASSERT_FALSE(writeScriptArchive(path(rel), scripts, error)) << error;
  }
  void writeResources(const std::string& rel, std::vector<ArchiveInput> entries) {
    std::string error;
    fs::create_directories(fs::path(path(rel)).parent_path());
    ASSERT_FALSE(writeResourceArchive(path(rel), entries, error)) << error;
  }
  void writeRaw(const std::string& rel, const Bytes& bytes) {
    fs::create_directories(fs::path(path(rel)).parent_path());
    ASSERT_FALSE(writeFileAtomic(path(rel), bytes));
  }
  // A minimal game: one script and one picture.
  void writeMinimalGame() {
    // Both first volumes are written because openArchives fails when either the script archive or
    // the picture archive is absent (see FirstVolumesAreRequired).
    writeScripts("vl_scr.vlm", {{"_start", makeScriptImage({0}, {}, {"base"}, {}, 10)}});
    writeResources("vl_gra.vlm", {{"BG01", picture(1), 0}});
  }
  // A 2 x 2 picture of four 4-byte pixels, 16 bytes all equal to shade, so a test can tell which
  // volume served a lookup by reading any one pixel.
  static Bytes picture(std::uint8_t shade) {
    std::string error;
    Picture p{2, 2, Bytes(16, shade)};
    return *encodePicture(p, error);
  }
  bool open() { return openArchives(catalogue_, reports_); }

  fs::path dir_;
  ArchiveCatalogue catalogue_;
  std::vector<std::string> reports_;
};

// Volume 0 holds "_Start" and "other"; volume 1 (vl_scr2.vlm) holds "Other" and "OTHER". Names are
// compared without case, and a name in the higher volume hides the same name in volume 0.
TEST_F(GameDir, ScriptsComeFromTheHighestVolumeAndMatchAnyCase) {
  writeScripts("vl_scr.vlm", {{"_Start", makeScriptImage({1, 0}, {}, {"v1"}, {}, 30)},
                              {"other", makeScriptImage({0}, {}, {}, {}, 5)}});
  writeScripts("vl_scr2.vlm", {{"Other", makeScriptImage({2, 0}, {}, {"v2"}, {}, 5)},
                               {"OTHER", makeScriptImage({3, 0}, {}, {"v2b"}, {}, 5)}});
  writeResources("vl_gra.vlm", {{"BG01", picture(1), 0}});
  ASSERT_FALSE(open());
  struct Case {
    const char* name;
    int slot;
    const char* first_string;
    int volume;
    std::optional<std::uint32_t> read_base;
  } cases[] = {
      {"_start", 0, "v1", 0, 0u},  // stored as "_Start"
      {"_START", 1, "v1", 0, std::nullopt},
      {"other", 0, "v2", 1, 0u},  // second volume overrides; its first match
      {"oThEr", 3, "v2", 1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " slot " + std::to_string(c.slot));
    auto loaded = loadCompiledScript(catalogue_, c.name, c.slot, reports_);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->script.strings.at(0), c.first_string);
    EXPECT_EQ(loaded->volume, c.volume);
    EXPECT_EQ(loaded->read_base, c.read_base);
  }
  // The second script of volume 0 has read base 30 (after 30 lines).
  catalogue_.scripts[1] = {};
  EXPECT_EQ(loadCompiledScript(catalogue_, "other", 0, reports_)->read_base, 30u);
  EXPECT_FALSE(loadCompiledScript(catalogue_, "missing", 0, reports_));
  // Slot 4 gives nothing, while slots 0, 1 and 3 were accepted above.
  EXPECT_FALSE(loadCompiledScript(catalogue_, "_start", 4, reports_));
}

// vl_gra4.vlm is picture volume index 3, because volume n is named with n + 1 from index 1 on. It
// is read even though vl_gra2 and vl_gra3 are absent, and its "bg01" overrides "BG01" in volume 0.
// "only0" exists only in volume 0 and is still found.
TEST_F(GameDir, PicturesComeFromTheHighestVolume) {
  writeScripts("vl_scr.vlm", {});
  writeResources("vl_gra.vlm", {{"BG01", picture(1), 0}, {"only0", picture(7), 0}});
  writeResources("vl_gra4.vlm", {{"bg01", picture(4), 0}});
  ASSERT_FALSE(open());
  struct Case {
    const char* name;
    int shade;  // -1: not found
  } cases[] = {{"bg01", 4}, {"BG01", 4}, {"ONLY0", 7}, {"nothing", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pic = readPicture(catalogue_, c.name, reports_);
    if (c.shade < 0) {
      EXPECT_FALSE(pic);
      continue;
    }
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->pixels, Bytes(16, static_cast<std::uint8_t>(c.shade)));
  }
}

// Each case rebuilds the directory and resets the catalogue, so files and reports from one case
// cannot carry into the next.
TEST_F(GameDir, FirstVolumesAreRequired) {
  struct Case {
    const char* what;
    bool scripts, pictures, bad_script_magic;
    bool failed;
  } cases[] = {
      {"both present", true, true, false, false},
      {"no script archive", false, true, false, true},
      {"no picture archive", true, false, false, true},
      {"script archive with wrong magic is empty", true, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (c.scripts) writeScripts("vl_scr.vlm", {{"_start", makeScriptImage({0}, {}, {}, {}, 1)}});
    if (c.bad_script_magic) {
      auto b = *readFile(path("vl_scr.vlm"));
      // Changing the third byte spoils the script archive's magic. The archive then opens as an
      // empty volume with a report, and the open as a whole still succeeds.
      b[2] = 'M';
      writeRaw("vl_scr.vlm", b);
    }
    if (c.pictures) writeResources("vl_gra.vlm", {});
    catalogue_ = {};
    catalogue_.game_dir = dir_.string();
    reports_.clear();
    EXPECT_EQ(open(), c.failed);
    if (c.bad_script_magic) {
      EXPECT_TRUE(catalogue_.scripts[0].names.empty());
      EXPECT_FALSE(reports_.empty());
    }
  }
}

// Volume 1's only entry is shadowed by a damaged copy. The lookup must come back to volume 0's
// shade 1.
TEST_F(GameDir, DamagedEntryIsSkippedAndLowerVolumeServes) {
  writeScripts("vl_scr.vlm", {});
  writeResources("vl_gra.vlm", {{"BG01", picture(1), 0}});
  writeResources("vl_gra2.vlm", {{"BG01", picture(2), 0}});
  // Cut the second volume inside its only entry's data.
  auto b = *readFile(path("vl_gra2.vlm"));
  // Cutting 3 bytes off the end ends the file inside the last entry's data. The whole volume is
  // then dropped: its name list is empty, not just the one entry missing.
  b.resize(b.size() - 3);
  writeRaw("vl_gra2.vlm", b);
  ASSERT_FALSE(open());
  EXPECT_TRUE(catalogue_.pictures[1].names.empty());
  EXPECT_FALSE(reports_.empty());
  auto pic = readPicture(catalogue_, "BG01", reports_);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->pixels[0], 1);
  // A damaged picture in the archive gives nothing, with a report.
  Bytes bad = picture(3);
  // Overwriting a byte near the start of the encoded picture makes it undecodable while the
  // archive around it stays intact. Reports are cleared after the reopen so that the report
  // checked afterwards comes from readPicture itself.
  bad[3] = 3;
  writeResources("vl_gra3.vlm", {{"BAD", bad, 0}});
  ASSERT_FALSE(open());
  reports_.clear();
  EXPECT_FALSE(readPicture(catalogue_, "bad", reports_));
  EXPECT_FALSE(reports_.empty());
}

// Each archive or folder is looked for in the game directory first and in the alternative
// directory second. Stored paths are relative to the game directory and use backslashes; an
// alternative-directory path is prefixed with that directory.
TEST_F(GameDir, AlternativeDirectoryServesMissingFiles) {
  const std::string alt = (dir_ / "cd").string();
  writeScripts("cd/vl_scr.vlm", {{"_start", makeScriptImage({0}, {}, {}, {}, 1)}});
  writeResources("vl_gra.vlm", {{"BG01", picture(1), 0}});
  writeResources("cd/vl_cv.vlm", {{"A001.OGG", bytesOf("voice"), 0}});
  fs::create_directories(dir_ / "vl_se");
  catalogue_.alternative_dir = alt;
  ASSERT_FALSE(open());
  EXPECT_EQ(catalogue_.scripts[0].path, alt + "\\vl_scr.vlm");
  // vl_gra.vlm exists in the game directory, so it keeps its bare relative name.
  EXPECT_EQ(catalogue_.pictures[0].path, "vl_gra.vlm");
  EXPECT_EQ(catalogue_.voice_prefixes[0], alt + "\\vl_cv\\");
  // A second voice volume exists nowhere, yet its prefix is still set to the game-directory
  // default.
  EXPECT_EQ(catalogue_.voice_prefixes[1], "vl_cv2\\");
  // The vl_se folder exists in the game directory, so the effect prefix points there even though
  // it is empty.
  EXPECT_EQ(catalogue_.effect_prefixes[0], "vl_se\\");
  EXPECT_EQ(catalogue_.movie_prefix, "vl_ogm\\");
  EXPECT_EQ(catalogue_.animation_prefix, "vl_anim\\");
  EXPECT_TRUE(loadCompiledScript(catalogue_, "_start", 0, reports_));
  auto voice = locatePlatformFile(catalogue_, catalogue_.voice_prefixes[0] + "a001.ogg", reports_);
  ASSERT_TRUE(voice);
  EXPECT_EQ(readResource(*voice), bytesOf("voice"));
}

// Voices come from the vl_cv folder, effects from the vl_se.vlm archive (including an entry name
// containing a backslash), and a second voice volume from vl_cv2.vlm. Lookups ignore case in every
// path part.
TEST_F(GameDir, PlatformFilesFromFolderOrArchive) {
  writeMinimalGame();
  writeRaw("vl_cv/A001.ogg", bytesOf("folder voice"));
  writeResources("vl_se.vlm", {{"HIT.WAV", bytesOf("archived effect"), 0},
                               {"SUB\\DEEP.WAV", bytesOf("nested"), 0}});
  writeResources("vl_cv2.vlm", {{"B002.OGG", bytesOf("second volume"), 0}});
  ASSERT_FALSE(open());
  struct Case {
    std::string path;
    const char* contents;  // nullptr: not found
  } cases[] = {
      {catalogue_.voice_prefixes[0] + "A001.ogg", "folder voice"},
      {"VL_CV\\a001.OGG", "folder voice"},  // Windows spelling, other case
      {catalogue_.effect_prefixes[0] + "hit.wav", "archived effect"},
      {catalogue_.effect_prefixes[0] + "sub\\deep.wav", "nested"},
      {catalogue_.voice_prefixes[1] + "B002.ogg", "second volume"},
      {catalogue_.voice_prefixes[0] + "none.ogg", nullptr},
      {catalogue_.effect_prefixes[1] + "hit.wav", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto loc = locatePlatformFile(catalogue_, c.path, reports_);
    if (!c.contents) {
      EXPECT_FALSE(loc);
      continue;
    }
    ASSERT_TRUE(loc);
    EXPECT_EQ(readResource(*loc), bytesOf(c.contents));
  }
}

// Without vl_bgm.vlm, music stays closed and every track lookup fails.
TEST_F(GameDir, MusicTracks) {
  writeMinimalGame();
  ASSERT_FALSE(open());
  EXPECT_FALSE(catalogue_.music_opened);
  EXPECT_FALSE(startMusicTrack(catalogue_, 1));
  // The music archive's magic is not examined.
  std::string error;
  auto music = *buildResourceArchive(
      std::vector<ArchiveInput>{{"M01", bytesOf("one"), 0}, {"M12", bytesOf("twelve"), 0}}, error);
  // The first byte is corrupted on purpose: the music archive still opens, because its magic is
  // not checked.
  music[0] = 'X';
  writeRaw("vl_bgm.vlm", music);
  ASSERT_FALSE(open());
  EXPECT_TRUE(catalogue_.music_opened);
  // Track n is found as entry "M" plus n in two digits: 12 gives "M12", 1 gives "M01". Track 2 has
  // no entry.
  auto loc = startMusicTrack(catalogue_, 12);
  ASSERT_TRUE(loc);
  EXPECT_EQ(readResource(*loc), bytesOf("twelve"));
  EXPECT_EQ(readResource(*startMusicTrack(catalogue_, 1)), bytesOf("one"));
  EXPECT_FALSE(startMusicTrack(catalogue_, 2));
}

// vl_jpg.vlm holds a PNG-encoded picture, which readPicture decodes as well.
TEST_F(GameDir, SecondPictureArchive) {
  writeMinimalGame();
  std::string error;
  Picture shown{1, 1, {1, 2, 3, 4}};
  writeResources("vl_jpg.vlm", {{"PHOTO", *encodePng(shown, error), 0}, {"BG01", picture(9), 0}});
  ASSERT_FALSE(open());
  auto photo = readPicture(catalogue_, "photo", reports_);
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->pixels, shown.pixels);
  // Looked up before the picture volumes.
  EXPECT_EQ(readPicture(catalogue_, "bg01", reports_)->pixels, Bytes(16, 9));
}

// pictureExists accepts names from the passed sprite and background lists (any case), archive
// entries from either picture archive, and "sFFF" with no entry at all. "S12" and "S1234" are
// rejected, and so is the empty name.
TEST_F(GameDir, PictureExistence) {
  writeMinimalGame();
  writeResources("vl_jpg.vlm", {{"JPGONLY", picture(2), 0}});
  ASSERT_FALSE(open());
  const std::vector<std::string> sprites = {"#GIRL", "face,1,2"};
  const std::vector<std::string> backgrounds = {"#ROOM"};
  struct Case {
    const char* name;
    bool exists;
  } cases[] = {
      {"", false},    {"#girl", true},  {"#ROOM", true}, {"#none", false},  {"sFFF", true},
      {"S12", false}, {"S1234", false}, {"bg01", true},  {"jpgonly", true}, {"missing", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pictureExists(catalogue_, c.name, sprites, backgrounds), c.exists);
  }
}

// Five entries of 100 to 104 bytes, each filled with its own index, are used for the round trip
// and the volume plan.
TEST(ResourceArchive, RoundTripAndVolumes) {
  std::vector<ArchiveInput> entries;
  for (int i = 0; i < 5; ++i) {
    entries.push_back({"E" + std::to_string(i), Bytes(100 + i, static_cast<std::uint8_t>(i)), 0});
  }
  std::string error;
  auto bytes = buildResourceArchive(entries, error);
  ASSERT_TRUE(bytes) << error;
  EXPECT_EQ(Bytes(bytes->begin(), bytes->begin() + 8), (Bytes{'V', 'L', 'R', '1', 11, 0, 5, 0}));
  std::vector<std::string> reports;
  auto dir = readResourceArchive(*bytes, reports);
  ASSERT_EQ(dir.entries.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    auto data = archiveEntryData(*bytes, dir.entries[i]);
    EXPECT_EQ(Bytes(data.begin(), data.end()), entries[i].data);
  }
  // Volumes of at most 16 + 2 * 11 + 207 bytes hold two entries each.
  auto volumes = planResourceVolumes(entries, 16 + 2 * 11 + 207);
  ASSERT_EQ(volumes.size(), 3u);
  EXPECT_EQ(volumes[0], std::make_pair(std::size_t{0}, std::size_t{2}));
  EXPECT_EQ(volumes[2], std::make_pair(std::size_t{4}, std::size_t{5}));
  // A limit of 0 yields a single volume. A limit of 10 is smaller than any entry, yet each entry
  // still gets a volume of its own.
  EXPECT_EQ(planResourceVolumes(entries, 0).size(), 1u);
  EXPECT_EQ(planResourceVolumes(entries, 10).size(), 5u);  // each entry alone
  EXPECT_EQ(volumeFileName("vl_gra", 0), "vl_gra.vlm");
  EXPECT_EQ(volumeFileName("vl_gra", 1), "vl_gra2.vlm");
}

}  // namespace
}  // namespace velm

namespace velm {
namespace {

// 5 x 3 RGBA pixels with distinct byte values; alpha differs per pixel as well.
TEST(Png, RoundTripKeepsColourAndAlpha) {
  Picture p{5, 3, Bytes(5 * 3 * 4)};
  for (std::size_t i = 0; i < p.pixels.size(); ++i) {
    p.pixels[i] = static_cast<std::uint8_t>(i * 37 + 11);  // alpha varies too
  }
  // With the first pixel's alpha at 0 and the second's at 1, an exact match shows that colour is
  // neither dropped nor premultiplied by alpha.
  p.pixels[3] = 0;  // colour under zero alpha is kept as well
  p.pixels[7] = 1;
  std::string error;
  auto png = encodePng(p, error);
  ASSERT_TRUE(png) << error;
  EXPECT_TRUE(isPng(*png));
  auto back = decodePng(*png, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->width, 5);
  EXPECT_EQ(back->height, 3);
  EXPECT_EQ(back->pixels, p.pixels);
  // A PNG cut to its first 40 bytes must fail to decode rather than return a partial picture.
  EXPECT_FALSE(decodePng(Bytes(png->begin(), png->begin() + 40), error));
}

}  // namespace
}  // namespace velm
