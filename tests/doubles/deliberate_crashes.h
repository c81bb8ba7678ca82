#pragma once
// Crashes made on purpose, for the crash reporter's tests: an access
// violation and a stack overflow. Everything is read through volatiles, so
// that the compiler can neither see the fault coming nor turn the recursion
// into a loop.

#include <cstdint>

namespace hx::doubles {

inline volatile std::uintptr_t unmappedAddress = 0x10;
inline volatile bool stopRecursing = false;

[[gnu::noinline]] inline void writeToUnmappedMemory() { *reinterpret_cast<volatile int*>(unmappedAddress) = 1; }

[[gnu::noinline]] inline int recurseWithoutEnd(int depth) {
  volatile char frame[256];
  frame[depth % sizeof frame] = static_cast<char>(depth);
  if (stopRecursing) return frame[0];
  return recurseWithoutEnd(depth + 1) + frame[depth % sizeof frame];
}

}  // namespace hx::doubles
