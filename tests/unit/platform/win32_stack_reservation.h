#pragma once
// What a thread's stack really takes, read from the memory manager.

#include <windows.h>

#include <cstddef>

namespace hx::testing {

// The address space the system reserved for this thread's stack: every
// region of the allocation that holds this frame, whatever its state.
inline std::size_t reservedStackOfThisThread() {
  MEMORY_BASIC_INFORMATION here{};
  VirtualQuery(&here, &here, sizeof here);
  std::size_t size = 0;
  MEMORY_BASIC_INFORMATION region{};
  while (VirtualQuery(static_cast<const char*>(here.AllocationBase) + size, &region, sizeof region) &&
         region.AllocationBase == here.AllocationBase) {
    size += region.RegionSize;
  }
  return size;
}

}  // namespace hx::testing
