// Special and oversized files under the names the readers of a save folder
// open: a FIFO, a folder, a symbolic link to a FIFO and a 1 GB sparse file.
// Every reader refuses each of them quickly, with its own answer, without
// blocking and without reading more of the big file than its fixed part. Each reader runs in a
// child process with an alarm, so a reader that blocks fails the test instead of hanging it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "archive/archive_format.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "savedata/durable_file.h"
#include "savedata/save_format.h"
#include "savedata/slot_files.h"

namespace velm {
namespace {

namespace fs = std::filesystem;

enum class Special { kFifo, kFolder, kLinkToFifo, kHuge };

const char* nameOf(Special s) {
  switch (s) {
    case Special::kFifo:
      return "FIFO";
    case Special::kFolder:
      return "folder";
    case Special::kLinkToFifo:
      return "link to a FIFO";
    case Special::kHuge:
      return "1 GB sparse file";
  }
  return "";
}

void make(Special s, const std::string& path) {
  switch (s) {
    case Special::kFifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      break;
    case Special::kFolder:
      ASSERT_TRUE(fs::create_directory(path));
      break;
    case Special::kLinkToFifo:
      ASSERT_EQ(::mkfifo((path + ".fifo").c_str(), 0644), 0);
      fs::create_symlink(fs::path(path).filename().string() + ".fifo", path);
      break;
    case Special::kHuge: {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
      ::close(fd);
      break;
    }
  }
}

// Runs `f` in a child; its result (0-125), or 126 when the child blocked for
// 10 s and was stopped by the alarm.
int inChild(const std::function<int()>& f) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(10);
    ::_exit(f());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGALRM ? 126 : 127;
  return WEXITSTATUS(status);
}

TEST(SpecialFiles, EveryReaderRefusesWithoutBlockingOrReadingWhole) {
  const std::string dir =
      (fs::temp_directory_path() / ("velm_special_" + std::to_string(::getpid()))).string();
  const std::uint64_t slot_size = slotFileSize(4, 2);
  struct Reader {
    const char* what;
    const char* name;  // the file it opens
    // 0 = refused as the reader should; anything else = how it went wrong.
    std::function<int(const std::string& dir, const std::string& path)> run;
  };
  const Reader readers[] = {
      {"readFile", "save00.sav",
       [](const std::string&, const std::string& p) {
         return readFile(p, kPersistentFileSize) ? 1 : 0;
       }},
      // The slot screen's label and preview read only their fixed part of a
      // slot: nothing from a special file, zeros from the sparse one.
      {"slot label", "save05.sav",
       [](const std::string&, const std::string& p) {
         const std::optional<std::string> label = readSlotLabel(p);
         return !label || label->empty() ? 0 : 1;
       }},
      {"slot preview", "save05.sav",
       [](const std::string&, const std::string& p) {
         const std::optional<SaveBytes> preview = readSlotPreview(p, 4, 2);
         return !preview || *preview == SaveBytes(32, 0) ? 0 : 1;
       }},
      {"slot copy", "save05.sav",
       [slot_size](const std::string& d, const std::string&) {
         const FileResult r = copySlotFile(d, 5, 6, slot_size);
         return !r.failed ? 1 : fs::exists(slotFilePath(d, 6)) ? 2 : 0;
       }},
      {"registry", "registry.ini",
       [](const std::string&, const std::string& p) {
         const Registry reg = loadRegistry(p);
         return reg.warnings.size() == 1 && reg.sections.empty() ? 0 : 1;
       }},
      // A game folder's archives: the directory and an entry's bytes.
      {"archive directory", "vl_gra.vlm",
       [](const std::string&, const std::string& p) {
         std::vector<std::string> reports;
         const std::optional<ArchiveDirectory> d =
             readArchiveDirectory(ArchiveKind::kResource, p, reports);
         return !d || d->entries.empty() ? 0 : 1;
       }},
      {"archive entry", "vl_gra.vlm",
       [](const std::string&, const std::string& p) {
         const std::optional<Bytes> b = readFileRange(p, 0, 16);
         return !b || *b == Bytes(16, 0) ? 0 : 1;
       }},
      {"registry write", "registry.ini",
       [](const std::string&, const std::string& p) {
         return writeRegistryValue(p, "Software\\A\\B", "FONT", "X").empty() ? 1 : 0;
       }},
  };
  for (const Special s : {Special::kFifo, Special::kFolder, Special::kLinkToFifo, Special::kHuge}) {
    for (const Reader& r : readers) {
      fs::remove_all(dir);
      fs::create_directories(dir);
      const std::string path = dir + "/" + r.name;
      make(s, path);
      EXPECT_EQ(inChild([&] { return r.run(dir, path); }), 0) << r.what << " on a " << nameOf(s);
    }
  }
  fs::remove_all(dir);
}

// The messages the tools print for what they refuse.
TEST(SpecialFiles, WhyNotReadableNamesTheReason) {
  const std::string dir =
      (fs::temp_directory_path() / ("velm_special_why_" + std::to_string(::getpid()))).string();
  fs::remove_all(dir);
  fs::create_directories(dir);
  make(Special::kFifo, dir + "/fifo");
  make(Special::kHuge, dir + "/huge");
  EXPECT_EQ(whyNotReadable(dir + "/fifo", 100), "is not a regular file (a FIFO, device or socket)");
  EXPECT_EQ(whyNotReadable(dir, 100), "is a folder, not a file");
  EXPECT_EQ(whyNotReadable(dir + "/huge", 100), "is larger than 100 bytes");
  EXPECT_EQ(whyNotReadable(dir + "/none", 100), "no such file");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace velm
