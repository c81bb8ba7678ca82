/*
 * Asks the system for the process's own module file name.
 */
#include "platform/win32_executable_path.h"

#include <windows.h>

namespace hx {

std::wstring executablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // Only a result shorter than the buffer is known to be whole.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);  // truncated: a long path
  }
}

}  // namespace hx
