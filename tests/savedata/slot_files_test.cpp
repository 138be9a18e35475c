// Slot files as files: copies and moves that never lose a slot, swaps by
// exchange and through the temporary name, an interrupted swap finished on
// the next opening, and the label and preview read back from a slot.
#include "savedata/slot_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace velm {
namespace {

namespace fs = std::filesystem;

class SlotFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = (fs::temp_directory_path() /
            ("velm_slots_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
               .string();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    ::chmod(dir_.c_str(), 0755);
    fs::remove_all(dir_);
  }
  std::string slot(int n) const { return slotFilePath(dir_, n); }
  void put(int n, const std::string& text) const {
    std::ofstream(slot(n), std::ios::binary) << text;
  }
  static std::string contents(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return "<missing>";
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Every file of the folder with its contents.
  std::map<std::string, std::string> folder() const {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      out[entry.path().filename().string()] = contents(entry.path().string());
    }
    return out;
  }
  std::string dir_;
};

TEST_F(SlotFiles, NamesFollowTheSlotNumber) {
  EXPECT_EQ(slotFileName(7), "save07.sav");
  EXPECT_EQ(slotFileName(42), "save42.sav");
  EXPECT_EQ(slotFileName(100), "save100.sav");
  EXPECT_EQ(swapTemporaryPath("/s"), "/s/save%tmp.sav");
}

TEST_F(SlotFiles, CopyAndMoveLeaveTheFolderAsTheySay) {
  using Files = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    bool copy;
    int from, to;
    SwapMethod method;
    Files after;
  };
  // Before each case: slot 1 "one", slot 2 "two", slot 3 empty.
  const Case cases[] = {
      {"copy onto an empty slot",
       true,
       1,
       3,
       SwapMethod::kExchange,
       {{"save01.sav", "one"}, {"save02.sav", "two"}, {"save03.sav", "one"}}},
      {"copy onto an occupied slot",
       true,
       1,
       2,
       SwapMethod::kExchange,
       {{"save01.sav", "one"}, {"save02.sav", "one"}}},
      {"copy onto itself",
       true,
       2,
       2,
       SwapMethod::kExchange,
       {{"save01.sav", "one"}, {"save02.sav", "two"}}},
      {"move onto an empty slot renames",
       false,
       1,
       3,
       SwapMethod::kExchange,
       {{"save02.sav", "two"}, {"save03.sav", "one"}}},
      {"move onto an occupied slot swaps",
       false,
       1,
       2,
       SwapMethod::kExchange,
       {{"save01.sav", "two"}, {"save02.sav", "one"}}},
      {"swap through the temporary name",
       false,
       1,
       2,
       SwapMethod::kThroughTemporary,
       {{"save01.sav", "two"}, {"save02.sav", "one"}}},
      {"move onto itself",
       false,
       2,
       2,
       SwapMethod::kThroughTemporary,
       {{"save01.sav", "one"}, {"save02.sav", "two"}}},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    put(1, "one");
    put(2, "two");
    const FileResult r =
        c.copy ? copySlotFile(dir_, c.from, c.to) : moveSlotFile(dir_, c.from, c.to, c.method);
    EXPECT_FALSE(r.failed) << c.what << ": " << r.error;
    EXPECT_EQ(folder(), c.after) << c.what;
  }
}

TEST_F(SlotFiles, FailedOperationsLoseNothingAndSaySo) {
  put(1, "one");
  put(2, "two");
  // A missing source: nothing happens to the target.
  FileResult r = copySlotFile(dir_, 5, 2);
  EXPECT_TRUE(r.failed);
  EXPECT_NE(r.error.find("save05.sav"), std::string::npos) << r.error;
  r = moveSlotFile(dir_, 5, 3);
  EXPECT_TRUE(r.failed);
  // A folder that cannot be written (root ignores the mode).
  if (::geteuid() != 0) {
    ::chmod(dir_.c_str(), 0555);
    EXPECT_TRUE(copySlotFile(dir_, 1, 2).failed);
    EXPECT_TRUE(deleteSlotFile(dir_, 1).failed);
    EXPECT_TRUE(moveSlotFile(dir_, 1, 3).failed);
    ::chmod(dir_.c_str(), 0755);
  }
  // A left-over temporary file is never replaced by a swap.
  std::ofstream(swapTemporaryPath(dir_), std::ios::binary) << "left over";
  EXPECT_TRUE(swapSlotFiles(dir_, 1, 2, SwapMethod::kThroughTemporary).failed);
  EXPECT_EQ(folder(),
            (std::map<std::string, std::string>{
                {"save01.sav", "one"}, {"save02.sav", "two"}, {"save%tmp.sav", "left over"}}));
}

TEST_F(SlotFiles, AnInterruptedSwapIsFinishedOnTheNextOpening) {
  // A crash after one rename (slot 2 is in the temporary file) puts slot 2
  // back; after two (slot 1 already moved to 2) it finishes the swap.
  struct Case {
    int renames;
    int restored;
    const char* one;
    const char* two;
  };
  for (const Case& c : {Case{1, 2, "one", "two"}, Case{2, 1, "two", "one"}}) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    put(1, "one");
    put(2, "two");
    put(4, "four");
    ASSERT_FALSE(swapSlotFiles(dir_, 1, 2, SwapMethod::kThroughTemporary, c.renames).failed);
    ASSERT_TRUE(fs::exists(swapTemporaryPath(dir_))) << c.renames;
    const SwapRecovery rec = recoverInterruptedSwap(dir_);
    EXPECT_EQ(rec.outcome, SwapRecovery::Outcome::kRestored) << c.renames;
    EXPECT_EQ(rec.slot, c.restored) << c.renames;
    EXPECT_EQ(folder(), (std::map<std::string, std::string>{
                            {"save01.sav", c.one}, {"save02.sav", c.two}, {"save04.sav", "four"}}))
        << c.renames;
  }
}

TEST_F(SlotFiles, ALeftOverWhoseSlotIsUnknownIsKeptAside) {
  put(1, "one");
  // No note: slots 2..100 all lack their files, so none can be chosen.
  std::ofstream(swapTemporaryPath(dir_), std::ios::binary) << "orphan";
  const SwapRecovery rec = recoverInterruptedSwap(dir_);
  EXPECT_EQ(rec.outcome, SwapRecovery::Outcome::kKept);
  EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"save01.sav", "one"},
                                                          {"save%tmp-kept-1.sav", "orphan"}}));
  EXPECT_NE(rec.message.find("kept"), std::string::npos);
  // A later swap goes through the temporary name again.
  put(2, "two");
  EXPECT_FALSE(swapSlotFiles(dir_, 1, 2, SwapMethod::kThroughTemporary).failed);
  EXPECT_EQ(contents(slot(1)), "two");
  EXPECT_EQ(recoverInterruptedSwap(dir_).outcome, SwapRecovery::Outcome::kNothing);
}

TEST_F(SlotFiles, LabelAndPreviewAreReadAsFarAsTheFileGoes) {
  SlotFile file;
  file.header.label = "2026/12/13 21:40:00\nscene";
  file.width = 3;
  file.height = 2;
  for (int i = 0; i < 24; ++i) file.preview.push_back(static_cast<std::uint8_t>(i + 1));
  const SaveBytes bytes = writeSlotFile(file);
  std::ofstream(slot(1), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  EXPECT_EQ(readSlotLabel(slot(1)), file.header.label);
  EXPECT_EQ(readSlotPreview(slot(1), 3, 2), file.preview);
  // A label that fills the whole first block is cut at 254 bytes; a file
  // that ends inside the preview gives zeros for the rest.
  std::string long_label(400, 'x');
  std::string head(2, '\0');
  head[0] = 1;
  head += long_label;
  head.resize(kHeaderBlockSize + 8, '\0');
  head[kHeaderBlockSize] = 9;
  put(2, head);
  EXPECT_EQ(readSlotLabel(slot(2)), std::string(254, 'x'));
  SaveBytes want(24, 0);
  want[0] = 9;
  EXPECT_EQ(readSlotPreview(slot(2), 3, 2), want);
  EXPECT_EQ(readSlotLabel(slot(3)), std::nullopt);
  // The stamp tells a rewritten file.
  const SlotStamp before = slotFileStamp(slot(1));
  EXPECT_TRUE(before.exists);
  put(1, "changed");
  EXPECT_NE(slotFileStamp(slot(1)), before);
  EXPECT_FALSE(slotFileStamp(slot(3)).exists);
}

}  // namespace
}  // namespace velm
