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
#include <cstdint>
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
  enum class Kind { kRemove, kRename, kCommit, kSyncFolder, kRing };
  Kind kind = Kind::kCommit;
  std::string path;   // removed, renamed (from) or whose folder is flushed
  std::string to;     // kRename: the new name
  StagedFile staged;  // kCommit, kRing
  // kRing: the staged file goes into the first slot of the ring first..last
  // of folder `path` (saveIntoRing).
  int ring_first = 0;
  int ring_last = 0;
  std::uint64_t max_size = 0;
  FileFaults faults;

  static FlushStep remove(std::string p) { return make(Kind::kRemove, std::move(p)); }
  static FlushStep rename(std::string from, std::string to) {
    FlushStep s = make(Kind::kRename, std::move(from));
    s.to = std::move(to);
    return s;
  }
  static FlushStep commit(StagedFile f) {
    FlushStep s = make(Kind::kCommit, {});
    s.staged = std::move(f);
    return s;
  }
  static FlushStep syncFolder(std::string p) { return make(Kind::kSyncFolder, std::move(p)); }
  static FlushStep ring(std::string folder, int first, int last, StagedFile f,
                        std::uint64_t max_size, FileFaults faults) {
    FlushStep s = make(Kind::kRing, std::move(folder));
    s.ring_first = first;
    s.ring_last = last;
    s.staged = std::move(f);
    s.max_size = max_size;
    s.faults = std::move(faults);
    return s;
  }

 private:
  static FlushStep make(Kind k, std::string p) {
    FlushStep s;
    s.kind = k;
    s.path = std::move(p);
    return s;
  }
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
