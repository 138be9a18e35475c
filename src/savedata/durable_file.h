// File operations for save files that never leave a half-written file: a
// write goes to a temporary file in the same folder, is flushed to the disk,
// renamed over the target, and the folder is flushed too. A failure leaves
// the previous file as it was and comes back as a value with the reason.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>

namespace velm {

struct FileResult {
  bool failed = false;
  std::string error;  // "PATH: reason" when failed
};

// A stand-in for a failing disk in tests: called with a step's name before
// the step runs ("stage", "flush", "keep", "move 81 82", "sync", "commit");
// a non-zero errno makes that step fail with it. Empty = the real disk only.
using FileFaults = std::function<int(const std::string& step)>;

// Temporary files are named TARGET + kDurableTempSuffix + six random
// characters, so a leftover of a killed process is recognisable.
inline constexpr const char* kDurableTempSuffix = ".tmp-";

// With sync_folder false the rename is left for a later syncFolderOf (one
// flush of the folder for several files written together).
FileResult writeFileDurably(const std::string& path, std::span<const std::uint8_t> data,
                            bool sync_folder = true);

// A file whose bytes are written to a temporary file beside its target but
// not yet flushed or renamed: staging happens while the player waits (and
// finds a full disk), committing can happen later on another thread.
struct StagedFile {
  std::string target;
  std::string temp;
  int fd = -1;  // open on the temporary file until committed or discarded
};

// Writes `data` into a new temporary file beside `path`. On failure nothing is
// left behind.
FileResult stageFile(const std::string& path, std::span<const std::uint8_t> data, StagedFile& out);

// Flushes the staged file and renames it over its target (the folder is not
// flushed: see syncFolderOf). On failure the temporary file is removed and the
// target is as it was.
FileResult commitStaged(StagedFile& staged);

// Flushes a staged file's bytes to the disk without renaming it.
FileResult flushStaged(StagedFile& staged);

// Removes a staged file that will not be committed.
void discardStaged(StagedFile& staged);

// Flushes the folder holding `path`, making its renames durable.
FileResult syncFolderOf(const std::string& path);

// Renames a file over another and flushes the folder (with sync_folder
// false, left for a later syncFolderOf).
FileResult renameDurably(const std::string& from, const std::string& to, bool sync_folder = true);

// Deletes a file (a missing file is no failure) and flushes the folder (with
// sync_folder false, left for a later syncFolderOf).
FileResult removeDurably(const std::string& path, bool sync_folder = true);

// Copies a file durably: the copy is written beside `to` and renamed over
// it. Only a regular file of at most `max_size` bytes is copied (opened
// without waiting, so a FIFO under the name never blocks).
FileResult copyFileDurably(const std::string& from, const std::string& to,
                           std::uint64_t max_size = std::numeric_limits<std::uint64_t>::max());

// Makes `to` hold what `from` holds while `from` stays, replacing `to` in one
// rename: a second name of the same file where the file system has them,
// else a durable copy of at most `max_size` bytes. `to` is never missing on
// the way. The folder is not flushed.
FileResult replaceWithCopyOf(const std::string& from, const std::string& to,
                             std::uint64_t max_size);

// Removes leftover temporary files of writes that a killed process never
// finished, in one folder: those last written more than `stale_seconds` ago.
// A younger one may belong to a save still being written by another player
// on the same folder and is left alone. Returns how many were removed.
inline constexpr int kStaleTemporarySaveSeconds = 60;
int removeStaleTemporaryFiles(const std::string& folder,
                              int stale_seconds = kStaleTemporarySaveSeconds);

}  // namespace velm
