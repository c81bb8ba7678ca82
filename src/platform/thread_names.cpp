/*
 * One process-wide map from thread id to name under one mutex; a thread's own naming waits for the
 * lock, while the crash-time reader gives up after its patience.
 */
#include "platform/thread_names.h"

#include <mutex>
#include <unordered_map>

namespace hx {
namespace {

std::timed_mutex& namesMutex() {
  static auto* mutex = new std::timed_mutex;  // never destroyed: threads outlive main
  return *mutex;
}

// Guarded by namesMutex().
std::unordered_map<ThreadId, const char*>& names() {
  static auto* map = new std::unordered_map<ThreadId, const char*>;
  return *map;
}

}  // namespace

void nameThisThread(const char* name) {
  std::lock_guard lock(namesMutex());
  names()[currentThreadId()] = name;
}

void forgetThisThread() {
  std::lock_guard lock(namesMutex());
  names().erase(currentThreadId());
}

const char* nameOfThread(ThreadId id, std::chrono::milliseconds patience) {
  // Waits at most `patience`, so a reader cannot hang when the crashed thread holds the lock.
  std::unique_lock lock(namesMutex(), patience);
  if (!lock) return nullptr;
  const auto it = names().find(id);
  return it == names().end() ? nullptr : it->second;
}

}  // namespace hx
