#pragma once
// The names of the program's live threads by their system ids, for crash
// reports. A crash report reads this while the crashed thread is stopped at
// an arbitrary instruction, possibly inside these functions with the lock
// held: the look-up therefore only tries the lock for a while.

#include <chrono>
#include <cstdint>

namespace hx {

using ThreadId = std::uint64_t;

// The calling thread's system id (GetCurrentThreadId on Windows, the
// kernel's thread id on Linux).
ThreadId currentThreadId();

// Names the calling thread until forgetThisThread (or for good); `name`
// must outlive that (a literal).
void nameThisThread(const char* name);
void forgetThisThread();

// The name of the live thread with that id: nullptr when it has none, or
// when the names could not be read within `patience`.
const char* nameOfThread(ThreadId id, std::chrono::milliseconds patience = std::chrono::milliseconds(200));

}  // namespace hx
