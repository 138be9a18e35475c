/*
 * Runs batches of FlushStep on one worker thread that the constructor starts. submit queues a
 * batch under mutex_ and wakes the worker through work_. The worker takes one batch at a time and
 * runs its steps with the lock released. waitIdle waits on done_ until the queue is empty and no
 * batch is running. Each failed batch leaves one error string, which takeFailures hands over and
 * clears. The destructor sets stopping_, and the worker returns only once the queue is empty.
 */
#include "savedata/save_flusher.h"

#include <utility>

#include "savedata/slot_files.h"

namespace velm {

SaveFlusher::SaveFlusher() : worker_([this] { run(); }) {}

SaveFlusher::~SaveFlusher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_one();
  worker_.join();
}

void SaveFlusher::submit(std::vector<FlushStep> batch) {
  if (batch.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(batch));
  }
  work_.notify_one();
}

void SaveFlusher::waitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

std::vector<std::string> SaveFlusher::takeFailures() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(failures_, {});
}

void SaveFlusher::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // The queue is drained before stopping, so nothing staged is lost.
    work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // The wait ends with an empty queue only when stopping_ is set, so this is the single exit.
    if (queue_.empty()) return;
    std::vector<FlushStep> batch = std::move(queue_.front());
    queue_.pop_front();
    // Set before unlocking: the queue may already be empty, and without this flag waitIdle could
    // return while this batch is still being written.
    busy_ = true;
    lock.unlock();
    std::string failed;
    for (FlushStep& step : batch) {
      // Once a step fails, no later step runs; each remaining step's staged file is discarded
      // instead.
      if (!failed.empty()) {
        discardStaged(step.staged);
        continue;
      }
      FileResult r;
      switch (step.kind) {
        case FlushStep::Kind::kRemove:
          r = removeDurably(step.path, false);
          break;
        case FlushStep::Kind::kRename:
          r = renameDurably(step.path, step.to, false);
          break;
        case FlushStep::Kind::kCommit:
          r = commitStaged(step.staged);
          break;
        case FlushStep::Kind::kSyncFolder:
          r = syncFolderOf(step.path);
          break;
        case FlushStep::Kind::kRing:
          r = saveIntoRing(step.path, step.ring_first, step.ring_last, step.staged, step.max_size,
                           step.faults);
          break;
      }
      if (r.failed) failed = r.error;
    }
    lock.lock();
    busy_ = false;
    // A batch records at most one reason: the error of its first failed step.
    if (!failed.empty()) failures_.push_back(std::move(failed));
    done_.notify_all();
  }
}

}  // namespace velm
