#pragma once
// The program's own threads. Every thread the program starts goes through
// startThread, which gives it what std::thread cannot:
//
// * the stack it needs: std::thread reserves the executable's default
//   (2 MiB) for every thread, and in a 32-bit process one HTTP connection
//   thread each would use up the 2 GB of address space at about a thousand
//   connections, after which no thread at all can start;
// * a name, which a crash report shows for the thread that crashed;
// * on Windows, stack kept back for the crash handler, so that a stack
//   overflow is reported instead of ending the thread silently.
//
// The main thread, which the system starts, gets the same through
// adoptThisThread. Names and ids are kept in thread_names.h.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/error.h"

namespace hx {

// Stack kept back for the crash handler on a thread with a full-size stack.
inline constexpr std::size_t kDefaultStackGuarantee = 64 * 1024;

struct ThreadSpec {
  // Shown in crash reports: a literal, since it outlives the thread.
  const char* name = "";
  // Address space reserved for the stack; 0 takes the executable's default.
  // Windows rounds it up to 64 KiB; wine reserves at least 1 MiB.
  std::size_t stackReservation = 0;
  // Of that, what the crash handler keeps for itself (Windows only).
  std::size_t stackGuarantee = kDefaultStackGuarantee;
};

// A started thread: joined with join(), or left to run on its own when the
// object goes without being joined.
class ProgramThread {
 public:
  ProgramThread() = default;
  ProgramThread(ProgramThread&& other) noexcept;
  ProgramThread& operator=(ProgramThread&& other) noexcept;
  ~ProgramThread();

  bool joinable() const { return started_; }
  // Waits until the thread's body has returned.
  void join();

 private:
  friend Result<ProgramThread> startThread(const ThreadSpec& spec, std::function<void()> body);
  void detach();

  std::uintptr_t handle_ = 0;  // HANDLE on Windows, pthread_t elsewhere
  bool started_ = false;
};

// Starts `body` on a new thread made as `spec` says; the thread carries its
// name (and its stack guarantee) from its first instruction of `body` until
// `body` returns. Fails when the system cannot start a thread.
Result<ProgramThread> startThread(const ThreadSpec& spec, std::function<void()> body);

// Makes the calling thread, one the system started, a thread of ours for
// the rest of its life: named, with its stack guarantee.
void adoptThisThread(const char* name, std::size_t stackGuarantee = kDefaultStackGuarantee);

}  // namespace hx
