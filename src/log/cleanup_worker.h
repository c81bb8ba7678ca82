#pragma once
// A background thread that runs a task once per request, with a queue of one
// slot: a request never waits, and a request made while one is already
// pending is dropped, since the pending run covers it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/program_thread.h"

namespace hx {

class CleanupWorker {
 public:
  explicit CleanupWorker(std::function<void()> task);
  // Stops the thread after the run in progress, if any. The program's own
  // writer is never destroyed, so this serves tests and short-lived writers.
  ~CleanupWorker();

  CleanupWorker(const CleanupWorker&) = delete;
  CleanupWorker& operator=(const CleanupWorker&) = delete;

  // The first request starts the thread; when the system cannot start one,
  // the next request tries again.
  void request();

  // Runs finished so far; lets a caller see that a requested run is over.
  std::uint64_t completedRuns() const { return completedRuns_.load(); }

 private:
  void startOnce();
  void run();

  std::function<void()> task_;
  std::atomic<bool> started_{false};  // once true, requests skip the mutex
  std::mutex startMutex_;             // guards thread_
  ProgramThread thread_;
  std::atomic<bool> pending_{false};  // the one slot
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> completedRuns_{0};
};

}  // namespace hx
