// Durable save writes: the new file replaces the old whole, a failed write
// (a file-size limit stands in for a full disk) leaves the old file and says
// so, and leftovers of killed writes are recognised.
#include "savedata/durable_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "savedata/save_flusher.h"

namespace velm {
namespace {

namespace fs = std::filesystem;

class DurableFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("velm_durable_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string contents(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
  }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }
  fs::path dir_;
};

TEST_F(DurableFile, WriteReplacesRenameAndRemove) {
  ASSERT_FALSE(writeFileDurably(path("a.sav"), bytes("first")).failed);
  ASSERT_FALSE(writeFileDurably(path("a.sav"), bytes("second, longer")).failed);
  EXPECT_EQ(contents(path("a.sav")), "second, longer");
  EXPECT_EQ(fs::status(path("a.sav")).permissions() & fs::perms::owner_read, fs::perms::owner_read);
  ASSERT_FALSE(renameDurably(path("a.sav"), path("b.sav")).failed);
  EXPECT_FALSE(fs::exists(path("a.sav")));
  EXPECT_EQ(contents(path("b.sav")), "second, longer");
  EXPECT_FALSE(removeDurably(path("b.sav")).failed);
  EXPECT_FALSE(removeDurably(path("b.sav")).failed);  // already gone: fine
  EXPECT_EQ(entries(), 0u);
}

TEST_F(DurableFile, FailedWritesLeaveTheOldFileAndSaySo) {
  ASSERT_FALSE(writeFileDurably(path("save00.sav"), bytes("old whole file")).failed);

  // The disk "fills" after 1000 bytes: the kernel refuses the rest of the write.
  const std::string big(68629, 'n');
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const FileResult full = writeFileDurably(path("save00.sav"), bytes(big));
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_TRUE(full.failed);
  EXPECT_NE(full.error.find("save00.sav"), std::string::npos) << full.error;
  EXPECT_EQ(contents(path("save00.sav")), "old whole file");
  EXPECT_EQ(entries(), 1u) << "the temporary file must be gone";

  // A folder that does not exist, and renaming a missing file.
  EXPECT_TRUE(writeFileDurably(path("missing/x.sav"), bytes("x")).failed);
  const FileResult r = renameDurably(path("nothing.sav"), path("save00.sav"));
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(contents(path("save00.sav")), "old whole file");
}

// Leftovers of killed writes older than a minute go; a younger one may be a
// save another player is writing right now and stays, as do names that only
// look similar.
TEST_F(DurableFile, StaleTemporaryFilesAreRemoved) {
  ASSERT_FALSE(writeFileDurably(path("save81.sav"), bytes("keep")).failed);
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::minutes(2);
  for (const char* name : {"save81.sav.tmp-a1B2c3", "save81.sav.tmp-short", "notes.txt"}) {
    std::ofstream(path(name)) << "half";
    fs::last_write_time(path(name), old_time);
  }
  std::ofstream(path("save82.sav.tmp-Zz9yY8")) << "being written";
  EXPECT_EQ(removeStaleTemporaryFiles(dir_.string()), 1);
  EXPECT_FALSE(fs::exists(path("save81.sav.tmp-a1B2c3")));
  EXPECT_TRUE(fs::exists(path("save82.sav.tmp-Zz9yY8")));
  EXPECT_TRUE(fs::exists(path("save81.sav.tmp-short")));  // not our pattern
  EXPECT_TRUE(fs::exists(path("notes.txt")));
  EXPECT_EQ(contents(path("save81.sav")), "keep");
}

TEST_F(DurableFile, CopyKeepsADamagedFileAside) {
  ASSERT_FALSE(writeFileDurably(path("save00.sav"), bytes("damaged")).failed);
  ASSERT_FALSE(copyFileDurably(path("save00.sav"), path("save00.sav.damaged")).failed);
  EXPECT_EQ(contents(path("save00.sav.damaged")), "damaged");
  EXPECT_TRUE(copyFileDurably(path("none.sav"), path("x")).failed);
}

// Saves finished on the worker: a batch runs its steps in order, the first
// failing step ends it and discards what it staged after that step (the
// target keeps its old contents), and later batches still run.
TEST_F(DurableFile, FlusherRunsBatchesInOrderAndStopsABatchAtItsFirstFailure) {
  ASSERT_FALSE(writeFileDurably(path("a"), bytes("old a")).failed);
  ASSERT_FALSE(writeFileDurably(path("c"), bytes("old c")).failed);
  SaveFlusher flusher;
  StagedFile new_a, new_c, new_d;
  ASSERT_FALSE(stageFile(path("a"), bytes("new a"), new_a).failed);
  ASSERT_FALSE(stageFile(path("c"), bytes("new c"), new_c).failed);
  ASSERT_FALSE(stageFile(path("d"), bytes("new d"), new_d).failed);
  EXPECT_EQ(contents(path("a")), "old a") << "staging leaves the target alone";

  std::vector<FlushStep> ring;
  ring.push_back(FlushStep::rename(path("a"), path("b")));
  ring.push_back(FlushStep::syncFolder(path("a")));
  ring.push_back(FlushStep::commit(std::move(new_a)));
  flusher.submit(std::move(ring));
  std::vector<FlushStep> broken;
  broken.push_back(FlushStep::rename(path("missing"), path("x")));
  broken.push_back(FlushStep::commit(std::move(new_c)));
  flusher.submit(std::move(broken));
  std::vector<FlushStep> later;
  later.push_back(FlushStep::commit(std::move(new_d)));
  flusher.submit(std::move(later));
  flusher.waitIdle();

  EXPECT_EQ(contents(path("b")), "old a");
  EXPECT_EQ(contents(path("a")), "new a");
  EXPECT_EQ(contents(path("c")), "old c") << "a batch stops at its failed step";
  EXPECT_EQ(contents(path("d")), "new d") << "the next batch still runs";
  const std::vector<std::string> failures = flusher.takeFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("missing"), std::string::npos) << failures[0];
  EXPECT_TRUE(flusher.takeFailures().empty());
  EXPECT_EQ(entries(), 4u) << "no temporary file is left";
}

TEST_F(DurableFile, FlusherFinishesWhatWasSubmittedBeforeItGoes) {
  {
    SaveFlusher flusher;
    for (int i = 0; i < 20; ++i) {
      StagedFile f;
      const std::string text = "save " + std::to_string(i);
      ASSERT_FALSE(stageFile(path("s" + std::to_string(i)), bytes(text), f).failed);
      std::vector<FlushStep> batch;
      batch.push_back(FlushStep::commit(std::move(f)));
      batch.push_back(FlushStep::syncFolder(path("s")));
      flusher.submit(std::move(batch));
    }
  }
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(contents(path("s" + std::to_string(i))), "save " + std::to_string(i));
  EXPECT_EQ(entries(), 20u);
}

}  // namespace
}  // namespace velm
