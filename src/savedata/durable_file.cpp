/*
 * Writes, renames, removes and copies save files through POSIX calls so that a target either keeps
 * its old bytes or gets all the new ones. Each write goes to a temporary file beside the target:
 * stageFile fills it and keeps it open, and commitStaged flushes, closes and renames it over the
 * target. A StagedFile's fd is the shared state, with -1 meaning nothing is left to commit, flush
 * or discard. Folder flushes are separate (syncFolderOf), so several renames can share one.
 */
#include "savedata/durable_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

namespace velm {

namespace {

// The error text is the path, ": " and strerror's text for err.
FileResult failure(const std::string& path, int err) {
  return {true, path + ": " + std::strerror(err)};
}

// "save.dat" gives ".", "/save.dat" gives "/", and "a/b/save.dat" gives "a/b".
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

// Makes the folder's entries (a rename, a new or removed name) durable.
FileResult syncFolderOf(const std::string& path) {
  const std::string folder = folderOf(path);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failure(folder, errno);
  const int rc = ::fsync(fd);
  // errno is kept before close, which could overwrite it.
  const int err = errno;
  ::close(fd);
  // Some file systems cannot flush a folder; the rename itself has happened.
  if (rc != 0 && err != EINVAL && err != ENOTSUP) return failure(folder, err);
  return {};
}

FileResult stageFile(const std::string& path, std::span<const std::uint8_t> data, StagedFile& out) {
  // mkostemp replaces the six X's in place, so tmp ends up holding the real temporary name.
  std::string tmp = path + kDurableTempSuffix + "XXXXXX";
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return failure(path, errno);
  int err = 0;
  std::size_t done = 0;
  // Loops over short writes; a write of 0 bytes counts as ENOSPC so the loop cannot spin forever.
  while (done < data.size() && err == 0) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      err = errno;
    else if (n == 0)
      err = ENOSPC;
    else
      done += static_cast<std::size_t>(n);
  }
  // mkostemp creates the file readable by its owner only; 0644 gives the committed save ordinary
  // permissions.
  if (err == 0 && ::fchmod(fd, 0644) != 0) err = errno;
  if (err != 0) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return failure(path, err);
  }
  // The fd stays open for commitStaged or discardStaged; `out` is only set on success.
  out = StagedFile{path, std::move(tmp), fd};
  return {};
}

FileResult commitStaged(StagedFile& staged) {
  // fd -1 means already committed, discarded or never staged.
  if (staged.fd < 0) return failure(staged.target, EBADF);
  int err = 0;
  // The bytes are flushed before the rename, so the new name never points at unflushed data; a
  // close error counts only if fsync succeeded.
  if (::fsync(staged.fd) != 0) err = errno;
  if (::close(staged.fd) != 0 && err == 0) err = errno;
  // Cleared whatever happened, so a second commit fails with EBADF instead of closing the fd
  // twice.
  staged.fd = -1;
  if (err == 0 && ::rename(staged.temp.c_str(), staged.target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(staged.temp.c_str());
    return failure(staged.target, err);
  }
  return {};
}

// The fd stays open, so commitStaged can still follow and flushes again.
FileResult flushStaged(StagedFile& staged) {
  if (staged.fd < 0) return failure(staged.target, EBADF);
  if (::fsync(staged.fd) != 0) return failure(staged.target, errno);
  return {};
}

void discardStaged(StagedFile& staged) {
  if (staged.fd < 0) return;
  ::close(staged.fd);
  ::unlink(staged.temp.c_str());
  staged.fd = -1;
}

FileResult writeFileDurably(const std::string& path, std::span<const std::uint8_t> data,
                            bool sync_folder) {
  StagedFile staged;
  // Both steps remove the temporary file themselves on failure.
  if (FileResult r = stageFile(path, data, staged); r.failed) return r;
  if (FileResult r = commitStaged(staged); r.failed) return r;
  return sync_folder ? syncFolderOf(path) : FileResult{};
}

FileResult renameDurably(const std::string& from, const std::string& to, bool sync_folder) {
  if (::rename(from.c_str(), to.c_str()) != 0) return failure(from, errno);
  return sync_folder ? syncFolderOf(to) : FileResult{};
}

FileResult removeDurably(const std::string& path, bool sync_folder) {
  // A missing file still leads to the folder flush.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return failure(path, errno);
  return sync_folder ? syncFolderOf(path) : FileResult{};
}

FileResult copyFileDurably(const std::string& from, const std::string& to, std::uint64_t max_size) {
  const int fd = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failure(from, errno);
  struct stat st {};
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode)) {
    // A folder gives EISDIR; a FIFO, device or other non-regular file gives EINVAL.
    err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  } else if (static_cast<std::uint64_t>(st.st_size) > max_size) {
    err = EFBIG;
  }
  std::vector<std::uint8_t> bytes;
  if (err == 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t buf[65536];
  while (err == 0) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    // n == 0 is the end of the file.
    if (n <= 0) break;
    // A file that grows while it is read stops at the limit too.
    if (bytes.size() + static_cast<std::size_t>(n) > max_size) err = EFBIG;
    bytes.insert(bytes.end(), buf, buf + n);
  }
  ::close(fd);
  if (err != 0) return failure(from, err);
  // Written through writeFileDurably with its default, so this path flushes the folder.
  return writeFileDurably(to, bytes);
}

FileResult replaceWithCopyOf(const std::string& from, const std::string& to,
                             std::uint64_t max_size) {
  // Up to 16 tries, each retried only when the freed name was taken again before link.
  for (int attempt = 0; attempt < 16; ++attempt) {
    // A fresh name beside the target: made, freed, then linked to.
    std::string name = to + kDurableTempSuffix + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return failure(to, errno);
    ::close(fd);
    ::unlink(name.c_str());
    // A second name for `from`, then one rename over `to`, so `to` is never absent and `from` is
    // untouched.
    if (::link(from.c_str(), name.c_str()) != 0) {
      const int err = errno;
      if (err == EEXIST) continue;
      // A missing source is not worth copying.
      if (err == ENOENT) return failure(from, err);
      // No second names on this file system: a copy.
      return copyFileDurably(from, to, max_size);
    }
    // On failure only the extra name is removed; `from` keeps its data.
    if (::rename(name.c_str(), to.c_str()) != 0) {
      const int err = errno;
      ::unlink(name.c_str());
      return failure(to, err);
    }
    return {};
  }
  // Every try lost its name to EEXIST.
  return failure(to, EEXIST);
}

int removeStaleTemporaryFiles(const std::string& folder, int stale_seconds) {
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return 0;
  const std::time_t now = std::time(nullptr);
  // Paths are collected and removed only after the listing is closed, so the listing is not read
  // while it changes.
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    const std::size_t at = name.rfind(kDurableTempSuffix);
    // The name must end with the suffix plus exactly six characters: "save.dat.tmp-ab12cd"
    // matches, "save.tmp-old.dat" does not.
    if (at == std::string::npos || name.size() != at + std::strlen(kDurableTempSuffix) + 6) {
      continue;
    }
    const std::string path = folder + "/" + name;
    struct stat st {};
    // lstat keeps symbolic links out; only regular files are removed.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Strictly older: with 60 seconds, a file 61 seconds old is removed and one 60 seconds old
    // stays.
    if (now - st.st_mtime > stale_seconds) stale.push_back(path);
  }
  ::closedir(d);
  int removed = 0;
  // Only successful unlinks are counted.
  for (const std::string& p : stale) removed += ::unlink(p.c_str()) == 0 ? 1 : 0;
  return removed;
}

}  // namespace velm
