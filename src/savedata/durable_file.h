// File operations for save files that never leave a half-written file: a
// write goes to a temporary file in the same folder, is flushed to the disk,
// renamed over the target, and the folder is flushed too. A failure leaves
// the previous file as it was and comes back as a value with the reason.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace velm {

struct FileResult {
  bool failed = false;
  std::string error;  // "PATH: reason" when failed
};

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

// Copies a file durably (used to keep a damaged file aside before it is
// replaced).
FileResult copyFileDurably(const std::string& from, const std::string& to);

// Removes leftover temporary files of writes that a killed process never
// finished, in one folder: those last written more than `stale_seconds` ago.
// A younger one may belong to a save still being written by another player
// on the same folder and is left alone. Returns how many were removed.
inline constexpr int kStaleTemporarySaveSeconds = 60;
int removeStaleTemporaryFiles(const std::string& folder,
                              int stale_seconds = kStaleTemporarySaveSeconds);

}  // namespace velm
