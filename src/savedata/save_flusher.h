// Finishing save files off the frame: the bytes of a save are staged into
// temporary files while the player waits (a full disk is found there), and a
// worker thread flushes them to the disk, renames them over their targets
// and flushes the folder. A crash or kill before the rename leaves the
// previous file whole; the stale temporary is removed at the next start.
//
// Whoever reads, renames or removes save files first waits for the worker
// (waitIdle), so an older batch never lands on top of a newer change.
//
// Operations: SaveFlusher::submit, waitIdle, takeFailures.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "savedata/durable_file.h"

namespace velm {

// One step of a batch: remove a file, rename one over another, commit a
// staged file, or flush the folder of `path` so the steps before it are on
// the disk before the steps after it.
struct FlushStep {
  enum class Kind { kRemove, kRename, kCommit, kSyncFolder };
  Kind kind = Kind::kCommit;
  std::string path;   // removed, renamed (from) or whose folder is flushed
  std::string to;     // kRename: the new name
  StagedFile staged;  // kCommit

  static FlushStep remove(std::string p) { return {Kind::kRemove, std::move(p), {}, {}}; }
  static FlushStep rename(std::string from, std::string to) {
    return {Kind::kRename, std::move(from), std::move(to), {}};
  }
  static FlushStep commit(StagedFile f) { return {Kind::kCommit, {}, {}, std::move(f)}; }
  static FlushStep syncFolder(std::string p) { return {Kind::kSyncFolder, std::move(p), {}, {}}; }
};

class SaveFlusher {
 public:
  SaveFlusher();
  // Finishes every submitted batch before returning.
  ~SaveFlusher();
  SaveFlusher(const SaveFlusher&) = delete;
  SaveFlusher& operator=(const SaveFlusher&) = delete;

  // Runs the steps in order on the worker. The first step that fails ends
  // the batch: the staged files after it are discarded (their targets keep
  // their previous contents) and the reason goes to takeFailures.
  void submit(std::vector<FlushStep> batch);

  // Returns when every batch submitted so far is on the disk.
  void waitIdle();

  // The reasons of the commits that failed since the last call ("PATH:
  // reason" each).
  std::vector<std::string> takeFailures();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::deque<std::vector<FlushStep>> queue_;
  std::vector<std::string> failures_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace velm
