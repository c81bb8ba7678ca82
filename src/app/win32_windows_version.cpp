/*
 * Names the running Windows from GetVersion's packed word; a zero word returns the error
 * GetVersion left.
 */
#include "app/win32_windows_version.h"

#include <windows.h>

#include "app/windows_version.h"
#include "platform/win32_error.h"

namespace hx {

Result<std::string> doGetWindowsVersion() {
  // Cleared first so that a stale code is not reported.
  SetLastError(ERROR_SUCCESS);
  const DWORD word = GetVersion();
  if (word == 0) return std::unexpected(systemError(GetLastError()));
  return nameWindowsVersion(word);
}

}  // namespace hx
