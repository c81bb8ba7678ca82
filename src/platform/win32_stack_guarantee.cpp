#include "platform/win32_stack_guarantee.h"

#include <windows.h>

namespace hx {

void keepStackForCrashHandler(std::size_t bytes) {
  ULONG guarantee = static_cast<ULONG>(bytes);
  SetThreadStackGuarantee(&guarantee);

  MEMORY_BASIC_INFORMATION here{};
  if (!VirtualQuery(&here, &here, sizeof here)) return;
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  const std::size_t page = system.dwPageSize;
  // The stack's lowest page is its end; the region starts one page above it.
  char* const guardStart = static_cast<char*>(here.AllocationBase) + page;
  MEMORY_BASIC_INFORMATION above{};
  if (!VirtualQuery(guardStart, &above, sizeof above) || above.State != MEM_COMMIT) return;  // Windows
  DWORD previous = 0;
  VirtualProtect(guardStart, bytes + page, PAGE_READWRITE | PAGE_GUARD, &previous);
}

}  // namespace hx
