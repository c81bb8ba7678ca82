#pragma once
// Which module holds an address, asked of the memory manager rather than
// the loader: the loader's lock may be held for good by the thread that
// crashed.

#include <cstdint>
#include <string_view>

namespace hx {

struct ModuleAt {
  std::string_view fileName;  // "hexizhou.exe"; empty when no module holds the address
  std::uintptr_t base = 0;    // where the module is loaded
};

class FaultLocator {
 public:
  // The view points into this object: valid until the next call.
  ModuleAt moduleAt(std::uintptr_t address);

 private:
  wchar_t path_[1024];
  char fileName_[1024 * 3];
};

}  // namespace hx
