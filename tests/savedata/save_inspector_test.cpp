// velm-pack save dump / preview, run through the command itself on files
// made by the format's writers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "archive/png_io.h"
#include "commands.h"
#include "config/engine_config.h"
#include "platform/files.h"
#include "savedata/save_format.h"

namespace velm {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder, named after the process id and the test name. The slot files go
// in a save subfolder, and the configuration sits in the folder above it, which is where the
// command finds the preview size.
class SaveInspector : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("velm_save_inspector_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "save");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  struct Run {
    int status;
    std::string out, err;
  };
  // Both streams are captured before saveCommand runs and collected after it, so the test can
  // check what the command printed and its exit status together.
  static Run run(const Args& args) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = saveCommand(args);
    Run r{status, ::testing::internal::GetCapturedStdout(),
          ::testing::internal::GetCapturedStderr()};
    return r;
  }

  // A game folder's configuration with a 4 x 2 preview, and a slot beside it.
  std::unique_ptr<SlotFile> writeGame() {
    // A configuration parsed from 2048 zero bytes serves as a baseline, and only the preview size
    // is then set. writeFileAtomic returns a false value on success, which is what the
    // EXPECT_FALSE checks rely on.
    EngineConfig config = parseEngineConfig(Bytes(2048, 0));
    config.save_screen.save_thumb_w = 4;
    config.save_screen.save_thumb_h = 2;
    EXPECT_FALSE(writeFileAtomic(path("_CONFIG.VLM"), encodeEngineConfig(config)));
    auto slot = std::make_unique<SlotFile>();
    slot->header.label = "2026/05/06 07:08:09\n\x91\xe6\x88\xea\x98\x62";  // 第一話
    slot->header.script = "CHAPTER1";
    slot->header.call_names[0] = "MAIN";
    slot->header.background = "BG_ROOM";
    // The newline and the double quotes test how the dump escapes strings.
    slot->header.page_text = "first line\nsecond \"quoted\"";
    slot->header.objects[2] = "STAR";
    slot->header.backlog = {{"BG_ROOM,CH_A", "Aki,v001", "hello"}};
    slot->width = 4;
    slot->height = 2;
    slot->preview.resize(32);
    // The preview has 8 pixels of 4 bytes each. Alpha is stored as 0 so the PNG test can show that
    // the output is made opaque.
    for (std::size_t i = 0; i < 32; i += 4) {
      slot->preview[i] = std::uint8_t(10 * i);  // blue
      slot->preview[i + 1] = 20;                // green
      slot->preview[i + 2] = 200;               // red
      slot->preview[i + 3] = 0;                 // alpha as captured
    }
    // These bank values must appear in the dump: V12 as the only non-zero V value, and three S
    // entries that the dump prints with names.
    slot->banks.v[12] = -3;
    slot->banks.s[802] = 4321;
    slot->banks.s[808] = 7;
    slot->banks.s[820] = 99;
    EXPECT_FALSE(writeFileAtomic(path("save/save81.sav"), writeSlotFile(*slot)));
    return slot;
  }
  fs::path dir_;
};

TEST_F(SaveInspector, DumpsPersistentDataWithItsChecksumVerdict) {
  PersistentData d;
  // 0x07 has three bits set. e_bits[124] = 0x80 is bit 7 of byte 124, so it stands for flag 124*8
  // + 7 = 999. Flags are numbered from the lowest bit of byte 0.
  d.read_text_bits[0] = 0x07;
  d.seen_picture_bits[9] = 0x01;
  d.e_bits[0] = 0x03;
  d.e_bits[124] = 0x80;
  d.g[58] = 100;
  d.g[69] = 127;
  Bytes file = writePersistentData(d);
  ASSERT_FALSE(writeFileAtomic(path("save/save00.sav"), file));
  Run r = run({"dump", path("save/save00.sav")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("checksum: good"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("read lines: 3 bits set"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("seen pictures: 1 bits set"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("E flags set (3): E0 E1 E999"), std::string::npos) << r.out;
  // G is printed ten values per row. The row starting at G50 puts G58 = 100 ninth.
  EXPECT_NE(r.out.find("G50 0 0 0 0 0 0 0 0 100 0"), std::string::npos) << r.out;

  r = run({"dump", path("save/save00.sav"), "--json"});
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\"verdict\": \"good\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"e_flags\": [0, 1, 999]"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"read_text\": 3"), std::string::npos) << r.out;

  // Flipping one bit inside the read-text table makes the stored checksum wrong.
  file[100] ^= 1;  // damaged
  ASSERT_FALSE(writeFileAtomic(path("save/save00.sav"), file));
  r = run({"dump", path("save/save00.sav"), "--json"});
  EXPECT_NE(r.out.find("\"verdict\": \"wrong\""), std::string::npos) << r.out;
  // A file cut to 500 bytes still dumps with status 0. Its checksum line names the reason instead.
  file.resize(500);  // short: still printed, by its name
  ASSERT_FALSE(writeFileAtomic(path("save/save00.sav"), file));
  r = run({"dump", path("save/save00.sav")});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("checksum: file too short"), std::string::npos) << r.out;
}

// Control bytes in a slot's texts reach the terminal as escapes; a FIFO or
// an oversized file under a save's name is refused at once with the reason.
TEST_F(SaveInspector, EscapesControlBytesAndRefusesWhatIsNoSaveFile) {
  std::unique_ptr<SlotFile> slot = writeGame();
  // The label carries an escape byte, a BEL byte and a DEL byte. All three must reach the output
  // as printed escapes.
  slot->header.label = "2026/05/06\n\x1b]0;owned\x07\x7f";
  ASSERT_FALSE(writeFileAtomic(path("save/save82.sav"), writeSlotFile(*slot)));
  Run r = run({"dump", path("save/save82.sav")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("label: \"2026/05/06\\n\\x1b]0;owned\\x07\\x7f\""), std::string::npos)
      << r.out;
  // No raw escape byte may reach the output, so the terminal never acts on the label's contents.
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);

  ASSERT_EQ(::mkfifo(path("save/save83.sav").c_str(), 0644), 0);
  const int fd = ::open(path("save/save84.sav").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // Extending the file to 1 << 30 bytes makes it larger than the size limit without writing its
  // data.
  ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
  ::close(fd);
  struct Case {
    Args args;
    const char* message;
  };
  const Case cases[] = {
      {{"dump", path("save/save83.sav")}, "is not a regular file"},
      {{"preview", path("save/save83.sav"), path("out.png")}, "is not a regular file"},
      {{"dump", path("save/save84.sav")}, "is larger than"},
      {{"preview", path("save/save84.sav"), path("out.png")}, "is larger than"},
  };
  for (const Case& c : cases) {
    // A blocking open would hang here; the alarm turns it into a failure.
    ::alarm(20);
    r = run(c.args);
    ::alarm(0);
    // The second argument is the file's path, which identifies the failing case.
    EXPECT_EQ(r.status, 1) << c.args[1];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// With the configuration beside the save folder, the dump knows the 4 x 2 preview size. Without
// it, the dump works out where the banks start from the file's size.
TEST_F(SaveInspector, DumpsASlotFindingThePreviewSizeInTheGame) {
  writeGame();
  Run r = run({"dump", path("save/save81.sav")});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* want :
       {"preview 4x2", "label: \"2026/05/06 07:08:09\\n第一話\"", "script: \"CHAPTER1\"",
        "call_names[0]: \"MAIN\"", "background: \"BG_ROOM\"",
        "page_text: \"first line\\nsecond \"quoted\"\"", "objects[2]: \"STAR\"",
        "S802 resume_pc: 4321", "S808 music_track: 7", "S820 call_return_pc: 99 0 0",
        "backlog: 1 stored, 1 read", "0: scene \"BG_ROOM,CH_A\" voice \"Aki,v001\" text \"hello\"",
        "V bank (1 non-zero):\n  V12=-3", "S bank (3 non-zero)"}) {
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
  }
  // Only array entries that are set are printed, so objects[3], which is empty, must not appear.
  EXPECT_EQ(r.out.find("objects[3]"), std::string::npos) << "empty array entries are left out";

  r = run({"dump", path("save/save81.sav"), "--json"});
  ASSERT_EQ(r.status, 0);
  for (const char* want :
       {"\"kind\": \"slot\"", "\"preview\": {\"width\": 4, \"height\": 2}",
        "\"page_text\": \"first line\\nsecond \\\"quoted\\\"\"", "\"resume_pc\": 4321",
        "\"call_return_pc\": [99, 0,", "\"V\": {\"12\": -3}", "\"text\": \"hello\""}) {
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
  }

  // Without a configuration the banks are still found from the file size.
  fs::remove(path("_CONFIG.VLM"));
  r = run({"dump", path("save/save81.sav")});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("preview size unknown"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("V12=-3"), std::string::npos) << r.out;
}

// Each output pixel must keep the preview's first and third bytes. Alpha becomes 255 even though
// the slot stored 0.
TEST_F(SaveInspector, WritesThePreviewAsAnOpaquePng) {
  const auto slot = writeGame();
  Run r = run({"preview", path("save/save81.sav"), path("p.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string error;
  const std::optional<Bytes> png = readFile(path("p.png"));
  ASSERT_TRUE(png);
  const std::optional<Picture> picture = decodePng(*png, error);
  ASSERT_TRUE(picture) << error;
  EXPECT_EQ(picture->width, 4);
  EXPECT_EQ(picture->height, 2);
  for (std::size_t i = 0; i < 32; i += 4) {
    EXPECT_EQ(picture->pixels[i], slot->preview[i]);
    EXPECT_EQ(picture->pixels[i + 2], 200);
    EXPECT_EQ(picture->pixels[i + 3], 255);
  }

  // --size overrides; a cut preview or an unknown size is refused.
  fs::remove(path("_CONFIG.VLM"));
  r = run({"preview", path("save/save81.sav"), path("q.png")});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("--size"), std::string::npos) << r.err;
  // An explicit --size replaces the missing configuration. 2x4 has the same 8 pixels as 4x2, so it
  // fits the stored bytes.
  r = run({"preview", path("save/save81.sav"), path("q.png"), "--size", "2x4"});
  EXPECT_EQ(r.status, 0) << r.err;
  // 32768 + 10 bytes holds only 10 of the 32 preview bytes. The command must refuse the file and
  // create no PNG.
  const Bytes cut(32768 + 10, 0);
  ASSERT_FALSE(writeFileAtomic(path("save/save82.sav"), cut));
  r = run({"preview", path("save/save82.sav"), path("r.png"), "--size", "4x2"});
  EXPECT_NE(r.status, 0);
  EXPECT_FALSE(fs::exists(path("r.png")));
  r = run({"dump", path("save/save99.sav")});
  EXPECT_NE(r.status, 0);
}

}  // namespace
}  // namespace velm
