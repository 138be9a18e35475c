#include "savedata/slot_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velm {

namespace {

constexpr std::size_t kLabelBlock = 256;

FileResult failure(const std::string& path, int err) {
  return {true, path + ": " + std::strerror(err)};
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Only regular files are slots: anything else under a slot's name is never
// moved or swapped.
bool regularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads up to `size` bytes at `offset`; the bytes read, nullopt when the
// file cannot be opened or read.
std::optional<SaveBytes> readAt(const std::string& path, std::uint64_t offset, std::size_t size) {
  // Without waiting: a FIFO under a slot's name must not block the screen.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  SaveBytes out(size);
  std::size_t done = 0;
  bool failed = false;
  while (done < size) {
    const ssize_t n =
        ::pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (failed) return std::nullopt;
  out.resize(done);
  return out;
}

// Renames without replacing an existing target where the system can.
FileResult renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int err = errno;
  if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return failure(from, err);
  if (exists(to)) return failure(to, EEXIST);
  if (::rename(from.c_str(), to.c_str()) != 0) return failure(from, errno);
  return {};
}

FileResult swapThroughTemporary(const std::string& folder, int a, int b, int renames) {
  const std::string pa = slotFilePath(folder, a);
  const std::string pb = slotFilePath(folder, b);
  const std::string tmp = swapTemporaryPath(folder);
  const std::string note = swapNotePath(folder);
  // A file left by an earlier swap is never replaced.
  if (exists(tmp)) return failure(tmp, EEXIST);
  const std::string text = std::to_string(a) + " " + std::to_string(b) + "\n";
  if (FileResult r = writeFileDurably(
          note, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
      r.failed) {
    return r;
  }
  if (renames < 1) return {};
  if (FileResult r = renameDurably(pb, tmp); r.failed) {
    removeDurably(note);
    return r;
  }
  if (renames < 2) return {};
  if (FileResult r = renameDurably(pa, pb); r.failed) {
    // Puts b back; the note goes only once it is back.
    if (!renameDurably(tmp, pb).failed) removeDurably(note);
    return r;
  }
  if (renames < 3) return {};
  // Left as it is on failure: the next opening finishes the swap.
  if (FileResult r = renameDurably(tmp, pa); r.failed) return r;
  return removeDurably(note);
}

}  // namespace

std::string slotFileName(int slot) {
  char name[32];
  std::snprintf(name, sizeof name, "save%02d.sav", slot);
  return name;
}

std::string slotFilePath(const std::string& folder, int slot) {
  return folder + "/" + slotFileName(slot);
}

std::string swapTemporaryPath(const std::string& folder) { return folder + "/save%tmp.sav"; }
std::string swapNotePath(const std::string& folder) { return folder + "/save%tmp.slots"; }

SlotStamp slotFileStamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return {true, static_cast<std::uint64_t>(st.st_size),
          std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

std::optional<std::string> readSlotLabel(const std::string& path) {
  const std::optional<SaveBytes> head = readAt(path, 0, kLabelBlock);
  if (!head) return std::nullopt;
  std::string label;
  for (std::size_t i = 2; i < head->size() && i < kLabelBlock && (*head)[i] != 0; ++i) {
    label += static_cast<char>((*head)[i]);
  }
  return label;
}

std::optional<SaveBytes> readSlotPreview(const std::string& path, int width, int height) {
  const std::size_t size =
      width > 0 && height > 0 ? std::size_t(width) * std::size_t(height) * 4 : 0;
  std::optional<SaveBytes> bytes = readAt(path, kHeaderBlockSize, size);
  if (bytes) bytes->resize(size, 0);
  return bytes;
}

FileResult deleteSlotFile(const std::string& folder, int slot) {
  return removeDurably(slotFilePath(folder, slot));
}

FileResult copySlotFile(const std::string& folder, int from, int to, std::uint64_t max_size) {
  if (from == to) return {};
  return copyFileDurably(slotFilePath(folder, from), slotFilePath(folder, to), max_size);
}

FileResult moveSlotFile(const std::string& folder, int from, int to, SwapMethod method) {
  if (from == to) return {};
  const std::string target = slotFilePath(folder, to);
  if (regularFile(target)) return swapSlotFiles(folder, from, to, method);
  if (exists(target)) return failure(target, EEXIST);
  if (FileResult r = renameNoReplace(slotFilePath(folder, from), target); r.failed) return r;
  return syncFolderOf(target);
}

FileResult swapSlotFiles(const std::string& folder, int a, int b, SwapMethod method, int renames) {
  if (a == b) return {};
  for (const int slot : {a, b}) {
    const std::string path = slotFilePath(folder, slot);
    if (!regularFile(path)) return failure(path, exists(path) ? EEXIST : ENOENT);
  }
  if (method == SwapMethod::kExchange) {
    const std::string pa = slotFilePath(folder, a);
    const std::string pb = slotFilePath(folder, b);
    if (::renameat2(AT_FDCWD, pa.c_str(), AT_FDCWD, pb.c_str(), RENAME_EXCHANGE) == 0) {
      return syncFolderOf(pa);
    }
    const int err = errno;
    // Only a file system without the exchange goes the long way.
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return failure(pa, err);
  }
  return swapThroughTemporary(folder, a, b, renames);
}

namespace {

int faultAt(const FileFaults& faults, const std::string& step) { return faults ? faults(step) : 0; }

// Undoes the ring moves into slots from..top (the move into `top` first made
// it from the slot below; `kept` holds top's old file when the ring was
// full, else top was free). Returns the reasons of the undo steps that
// failed.
std::string undoRingMoves(const std::string& folder, int from, int top, const std::string& kept,
                          std::uint64_t max_size) {
  std::string errors;
  for (int j = from; j <= top; ++j) {
    FileResult r;
    if (j < top) {
      r = replaceWithCopyOf(slotFilePath(folder, j + 1), slotFilePath(folder, j), max_size);
    } else if (!kept.empty()) {
      r = ::rename(kept.c_str(), slotFilePath(folder, j).c_str()) == 0 ? FileResult{}
                                                                       : failure(kept, errno);
    } else {
      r = removeDurably(slotFilePath(folder, j), false);
    }
    if (r.failed) errors += "; not undone: " + r.error;
  }
  syncFolderOf(slotFilePath(folder, top));
  return errors;
}

}  // namespace

FileResult saveIntoRing(const std::string& folder, int first, int last, StagedFile& staged,
                        std::uint64_t max_size, const FileFaults& faults) {
  std::string kept;  // the oldest save's second name while a full ring moves
  auto give_up = [&](FileResult r) {
    discardStaged(staged);
    // Gone already when moved back; kept when the last slot could not be
    // given back its file.
    if (!kept.empty() && exists(slotFilePath(folder, last))) ::unlink(kept.c_str());
    return r;
  };
  if (int err = faultAt(faults, "flush")) return give_up(failure(staged.target, err));
  if (FileResult r = flushStaged(staged); r.failed) return give_up(r);

  int top = last;
  bool full = true;
  for (int j = first; j <= last; ++j) {
    if (!exists(slotFilePath(folder, j))) {
      top = j;
      full = false;
      break;
    }
  }
  // The oldest save, dropped when the ring is full, is kept under a second
  // name until the new save is in (a leftover is removed as a stale
  // temporary file at the next start).
  if (full && top > first) {
    kept = slotFilePath(folder, last) + kDurableTempSuffix + "ringdr";
    ::unlink(kept.c_str());
    FileResult r;
    if (int err = faultAt(faults, "keep")) {
      r = failure(kept, err);
    } else if (::link(slotFilePath(folder, last).c_str(), kept.c_str()) != 0) {
      r = copyFileDurably(slotFilePath(folder, last), kept, max_size);
    }
    if (r.failed) {
      kept.clear();  // nothing of it was made, or only a partial copy's temporary
      return give_up(r);
    }
  }
  for (int j = top; j > first; --j) {
    const std::string step = "move " + std::to_string(j - 1) + " " + std::to_string(j);
    FileResult r;
    if (int err = faultAt(faults, step)) {
      r = failure(slotFilePath(folder, j - 1), err);
    } else {
      r = replaceWithCopyOf(slotFilePath(folder, j - 1), slotFilePath(folder, j), max_size);
    }
    if (r.failed) {
      r.error += undoRingMoves(folder, j + 1, top, kept, max_size);
      return give_up(r);
    }
  }
  auto undo_all = [&](FileResult r) {
    if (top > first) r.error += undoRingMoves(folder, first + 1, top, kept, max_size);
    return give_up(r);
  };
  FileResult synced = syncFolderOf(staged.target);
  if (int err = faultAt(faults, "sync")) synced = failure(folder, err);
  if (synced.failed) return undo_all(synced);
  if (int err = faultAt(faults, "commit")) return undo_all(failure(staged.target, err));
  if (FileResult r = commitStaged(staged); r.failed) return undo_all(r);
  if (!kept.empty()) ::unlink(kept.c_str());
  return syncFolderOf(staged.target);
}

int newestRingSlot(const std::string& folder, int first, int last) {
  for (int j = first; j <= last; ++j) {
    if (regularFile(slotFilePath(folder, j))) return j;
  }
  return 0;
}

SwapRecovery recoverInterruptedSwap(const std::string& folder, int slot_count) {
  SwapRecovery out;
  const std::string tmp = swapTemporaryPath(folder);
  const std::string note = swapNotePath(folder);
  if (!exists(tmp)) {
    // A note without its file: the swap ended or never began.
    if (exists(note)) removeDurably(note);
    return out;
  }
  int a = 0;
  int b = 0;
  if (const std::optional<SaveBytes> text = readAt(note, 0, 64)) {
    const std::string s(text->begin(), text->end());
    if (std::sscanf(s.c_str(), "%d %d", &a, &b) != 2) a = b = 0;
  }
  const bool valid = a >= 1 && a <= slot_count && b >= 1 && b <= slot_count && a != b;
  const bool has_a = valid && exists(slotFilePath(folder, a));
  const bool has_b = valid && exists(slotFilePath(folder, b));
  if (valid && has_a != has_b) {
    const int slot = has_a ? b : a;
    if (FileResult r = renameNoReplace(tmp, slotFilePath(folder, slot)); r.failed) {
      out.outcome = SwapRecovery::Outcome::kFailed;
      out.message = "an interrupted slot swap could not be finished: " + r.error;
      return out;
    }
    syncFolderOf(tmp);
    removeDurably(note);
    out.outcome = SwapRecovery::Outcome::kRestored;
    out.slot = slot;
    out.message = "an interrupted slot swap was finished: " + slotFileName(slot) + " restored";
    return out;
  }
  // Where it belongs cannot be told: kept aside under a name no swap uses.
  for (int n = 1; n < 1000; ++n) {
    const std::string kept = folder + "/save%tmp-kept-" + std::to_string(n) + ".sav";
    if (exists(kept)) continue;
    if (FileResult r = renameNoReplace(tmp, kept); r.failed) {
      if (exists(kept)) continue;
      out.outcome = SwapRecovery::Outcome::kFailed;
      out.message = "a left-over slot swap file could not be kept: " + r.error;
      return out;
    }
    syncFolderOf(kept);
    removeDurably(note);
    out.outcome = SwapRecovery::Outcome::kKept;
    out.kept_as = kept;
    out.message = "a left-over slot swap file whose slot is unknown was kept as " + kept;
    return out;
  }
  out.outcome = SwapRecovery::Outcome::kFailed;
  out.message = "a left-over slot swap file could not be kept: " + tmp;
  return out;
}

}  // namespace velm
