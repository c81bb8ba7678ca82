#include "log/cleanup_worker.h"

#include <utility>

namespace hx {

namespace {

constexpr ThreadSpec kCleanupThread{.name = "clean-up"};

}  // namespace

CleanupWorker::CleanupWorker(std::function<void()> task) : task_(std::move(task)) {}

CleanupWorker::~CleanupWorker() {
  std::lock_guard lock(startMutex_);
  if (!thread_.joinable()) return;
  stopping_.store(true);
  pending_.store(true);
  pending_.notify_one();
  thread_.join();
}

void CleanupWorker::request() {
  startOnce();
  // Filling an empty slot wakes the thread; a full slot already will.
  if (!pending_.exchange(true)) pending_.notify_one();
}

void CleanupWorker::startOnce() {
  if (started_.load()) return;
  std::lock_guard lock(startMutex_);
  if (thread_.joinable()) return;
  if (auto started = startThread(kCleanupThread, [this] { run(); })) {
    thread_ = std::move(*started);
    started_.store(true);
  }
}

void CleanupWorker::run() {
  for (;;) {
    pending_.wait(false);
    // Emptied before the run, so a request made during it queues the next;
    // and before looking for the end, so an end marked after a wake-up fills
    // the slot again or is seen here, never lost with the wait that follows.
    pending_.store(false);
    if (stopping_.load()) return;
    task_();
    completedRuns_.fetch_add(1);
  }
}

}  // namespace hx
