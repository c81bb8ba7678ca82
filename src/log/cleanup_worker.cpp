#include "log/cleanup_worker.h"

#include <utility>

namespace hx {

CleanupWorker::CleanupWorker(std::function<void()> task) : task_(std::move(task)) {}

CleanupWorker::~CleanupWorker() {
  if (!thread_.joinable()) return;
  stopping_.store(true);
  pending_.store(true);
  pending_.notify_one();
  thread_.join();
}

void CleanupWorker::request() {
  std::call_once(started_, [this] { thread_ = std::thread([this] { run(); }); });
  // Filling an empty slot wakes the thread; a full slot already will.
  if (!pending_.exchange(true)) pending_.notify_one();
}

void CleanupWorker::run() {
  for (;;) {
    pending_.wait(false);
    if (stopping_.load()) return;
    // Emptied before the run, so a request made during it queues the next.
    pending_.store(false);
    task_();
    completedRuns_.fetch_add(1);
  }
}

}  // namespace hx
