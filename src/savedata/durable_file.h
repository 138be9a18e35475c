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
