/*
 * Reads, writes and inspects files through POSIX calls. The readers open with O_NONBLOCK and then
 * check the open descriptor with fstat, so the type and size checks apply to the very file that is
 * read. Every writer goes through writeThroughTemporary, which writes a mkstemp file beside the
 * target and renames it over the target; the public writers differ only in whether fsync runs
 * first. resolvePathIgnoringCase builds a path one component at a time with joinPath, and scans a
 * folder with equalsIgnoreAsciiCase only when the exact spelling is missing.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/cp932.h"

namespace velm {

std::optional<Bytes> readFile(const std::string& path, std::uint64_t max_size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) > max_size) {
    ::close(fd);
    return std::nullopt;
  }
  // The size comes from fstat and has already passed the max_size check, so the allocation is
  // bounded.
  Bytes data(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::read(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A zero or negative return stops the loop, and the data is cut to what was read, so a file
    // that shrinks while it is read gives its shorter contents rather than nullopt.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  data.resize(done);
  return data;
}

std::FILE* openRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // A successful fstat leaves errno unrelated to the refusal, so errno is set here to give the
    // caller a reason.
    errno = EINVAL;
    return nullptr;
  }
  // Reads of a regular file never wait anyway; the flag goes for tidiness.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  // No FILE owns the descriptor when fdopen fails, so it is closed here.
  if (!f) ::close(fd);
  return f;
}

std::string whyNotReadable(const std::string& path, std::uint64_t max_size) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return errno == ENOENT ? "no such file" : std::strerror(errno);
  }
  if (S_ISDIR(st.st_mode)) return "is a folder, not a file";
  if (!S_ISREG(st.st_mode)) return "is not a regular file (a FIFO, device or socket)";
  if (static_cast<std::uint64_t>(st.st_size) > max_size) {
    return "is larger than " + std::to_string(max_size) + " bytes";
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  // Every check passed and the file opens, so no more specific reason can be named.
  return "cannot be read";
}

namespace {

bool writeThroughTemporary(const std::string& path, const void* data, std::size_t size,
                           bool flush) {
  // The temporary name lies in the same folder, so the rename stays on one file system.
  std::string tmp = path + ".tmp-XXXXXX";
  int fd = ::mkstemp(tmp.data());
  // mkstemp failed: there is nothing to remove, and true reports the failure.
  if (fd < 0) return true;
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::size_t done = 0;
  bool failed = false;
  while (done < size) {
    ssize_t n = ::write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = true;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (!failed && flush && ::fsync(fd) != 0) failed = true;
  // mkstemp creates the file with mode 0600; 0644 gives the final file ordinary permissions.
  if (::fchmod(fd, 0644) != 0) failed = true;
  if (::close(fd) != 0) failed = true;
  if (!failed && ::rename(tmp.c_str(), path.c_str()) != 0) failed = true;
  // On any failure the target is left as it was and the temporary file is deleted.
  if (failed) ::unlink(tmp.c_str());
  return failed;
}

}  // namespace

bool writeFileAtomic(const std::string& path, const void* data, std::size_t size) {
  return writeThroughTemporary(path, data, size, true);
}

bool writeFileAtomic(const std::string& path, const Bytes& data) {
  return writeFileAtomic(path, data.data(), data.size());
}

bool writeFileReplacing(const std::string& path, const Bytes& data) {
  return writeThroughTemporary(path, data.data(), data.size(), false);
}

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool directoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::int64_t> modificationTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // Example: 1.5 s after the epoch gives 1 * 1000000000 + 500000000 = 1500000000.
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::string joinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  std::string out;
  out.reserve(a.size() + b.size() + 1);
  out.append(a);
  // No separator is doubled: joinPath("a/", "b") and joinPath("a", "b") both give "a/b".
  if (a.back() != '/') out.push_back('/');
  out.append(b);
  return out;
}

std::string resolvePathIgnoringCase(const std::string& path) {
  std::string norm = path;
  for (char& c : norm) {
    if (c == '\\') c = '/';
  }
  std::string result;
  std::size_t pos = 0;
  // A leading '/' stays as the root, so later components are joined as "/x".
  if (!norm.empty() && norm[0] == '/') {
    result = "/";
    pos = 1;
  }
  // Example: "a//b/" splits into "a", "", "b", ""; the inner empty part is skipped, and the final
  // one ends the loop.
  while (pos <= norm.size()) {
    std::size_t next = norm.find('/', pos);
    if (next == std::string::npos) next = norm.size();
    std::string part = norm.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty()) {
      if (next == norm.size()) break;
      continue;
    }
    // A relative path searches the current folder for its first component.
    std::string dir = result.empty() ? "." : result;
    std::string candidate = result.empty() ? part : joinPath(result, part);
    struct stat st {};
    // "." and ".." are kept as written. lstat counts a symbolic link as existing even when it
    // points nowhere. When the scan finds nothing, the spelling given is kept, so later components
    // are looked up under it. Example: "Data\BG.png" with "data/bg.png" on disk finds "data" by
    // the scan of ".", then "bg.png" by the scan of "data".
    if (part != "." && part != ".." && ::lstat(candidate.c_str(), &st) != 0) {
      if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
          // The first entry that matches, in readdir order, wins.
          if (equalsIgnoreAsciiCase(e->d_name, part)) {
            candidate = result.empty() ? std::string(e->d_name) : joinPath(result, e->d_name);
            break;
          }
        }
        ::closedir(d);
      }
    }
    result = candidate;
    if (next == norm.size()) break;
  }
  return result;
}

}  // namespace velm
