// Damaged game data that the player skips: each case must say once, on
// stderr and in the reports, which file or entry is damaged and how.
#include <filesystem>

#include "archive/picture_codec.h"
#include "archive/resource_archive.h"
#include "platform/files.h"
#include "script_test_util.h"

namespace velm {
namespace {

// Counts the matches of part in text; each search restarts one byte past the previous match, so
// overlapping matches count too (for example "aa" in "aaa" gives 2).
int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// Each case builds a fresh fixture game, damages one of its files, starts it with stderr captured,
// and checks whether the start succeeded and that the expected report appears once on stderr.
TEST(DamagedData, EachDamageIsReportedOnceOnStderrAndInTheReports) {
  struct Case {
    const char* what;
    std::function<void(ScriptRun&)> damage;  // after the game is built
    bool starts;
    const char* report;
  };
  // Reads a built file, lets change edit its bytes and writes them back; an ASSERT failure here
  // returns only from this lambda, so the case still goes on to start the game.
  auto rewrite = [](const std::string& path, const std::function<void(Bytes&)>& change) {
    std::optional<Bytes> bytes = readFile(path);
    ASSERT_TRUE(bytes) << path;
    change(*bytes);
    ASSERT_FALSE(writeFileAtomic(path, *bytes));
  };
  Picture pic;
  pic.width = 64;
  pic.height = 64;
  pic.pixels.assign(64 * 64 * 4, 0);
  for (std::size_t i = 0; i < pic.pixels.size(); ++i) {
    // Each value is i * 7 cut to a byte, so it wraps modulo 256 (for example i = 37 gives 259,
    // stored as 3).
    pic.pixels[i] = static_cast<std::uint8_t>(i * 7);
  }
  std::string error;
  const std::optional<Bytes> entry = encodePicture(pic, error);
  ASSERT_TRUE(entry) << error;
  // The picture-damage case counts back entry_size bytes from the end of the rebuilt picture
  // archive and overwrites bytes 4 to 6 from there with 0xFF.
  const std::size_t entry_size = entry->size();
  const Case cases[] = {
      {"script archive with one byte deleted",
       [&](ScriptRun& t) {
         // Erasing byte 40 shifts every later byte one place earlier, and this case expects the
         // start itself to fail.
         rewrite(t.dir + "/vl_scr.vlm", [](Bytes& b) { b.erase(b.begin() + 40); });
       },
       false, "lies outside the file"},
      {"empty picture archive",
       [&](ScriptRun& t) {
         std::string error;
         ASSERT_FALSE(writeResourceArchive(t.dir + "/vl_gra.vlm", {}, error)) << error;
       },
       true, "vl_gra.vlm: holds no pictures"},
      {"damaged picture (its compressed length beyond its entry)",
       [&](ScriptRun& t) {
         rewrite(t.dir + "/vl_gra.vlm", [&](Bytes& b) {
           for (int k = 4; k < 7; ++k) b[b.size() - entry_size + k] = 0xFF;
         });
       },
       true, "picture PIC: compressed length"},
      {"short configuration file",
       [&](ScriptRun& t) { rewrite(t.dir + "/_CONFIG.VLM", [](Bytes& b) { b.resize(600); }); },
       true, "_CONFIG.VLM: 600 bytes instead of 2048"},
  };
  for (const Case& c : cases) {
    ScriptRun t(std::string("damaged-") + c.what);
    t.game.pictures["PIC"] = *entry;
    // The picture is shown twice, so the check at the end proves a repeated mistake is reported
    // only once.
    t.game.scripts["_start"] = "@GRA PIC,0\n@GRA PIC,0\nText\n@STOP\n";
    ASSERT_FALSE(buildFixtureGame(t.game, t.dir, error, &t.diagnostics)) << error;
    c.damage(t);
    testing::internal::CaptureStderr();
    const bool started = t.run.start(t.dir);
    // Frames are run only after a successful start, giving the damaged picture a chance to be
    // loaded.
    if (started) t.run.runFrames(20);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(started, c.starts) << c.what;
    EXPECT_TRUE(t.reported(c.report)) << c.what;
    // One line, though the picture is asked for twice.
    std::string line;
    // Takes the first report that holds the expected fragment, as UTF-8. If no report matches,
    // line stays empty and the count below looks for "velm: " followed directly by a newline.
    for (const auto& r : t.e().reports) {
      const std::string utf8 = cp932ToUtf8Lossy(r);
      if (utf8.find(c.report) != std::string::npos && line.empty()) line = utf8;
    }
    EXPECT_EQ(count(err, "velm: " + line + "\n"), 1) << c.what << "\n" << err;
  }
}

}  // namespace
}  // namespace velm
