#include "crash/win32_fault_location.h"

#include <windows.h>
#include <psapi.h>

#include <iterator>

namespace hx {

ModuleAt FaultLocator::moduleAt(std::uintptr_t address) {
  MEMORY_BASIC_INFORMATION region{};
  if (!VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region) || region.Type != MEM_IMAGE) {
    return {};
  }
  // The image's allocation starts at its load address; the mapped file's
  // name comes from the memory manager, without the loader's lock.
  const auto base = reinterpret_cast<std::uintptr_t>(region.AllocationBase);
  const DWORD length = GetMappedFileNameW(GetCurrentProcess(), region.AllocationBase, path_, std::size(path_));
  if (length == 0) return {{}, base};
  const wchar_t* name = path_ + length;
  while (name > path_ && name[-1] != L'\\' && name[-1] != L'/') --name;
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(path_ + length - name), fileName_,
                                        sizeof fileName_, nullptr, nullptr);
  return {std::string_view(fileName_, bytes > 0 ? static_cast<std::size_t>(bytes) : 0), base};
}

}  // namespace hx
