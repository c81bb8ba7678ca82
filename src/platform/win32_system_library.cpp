#include "platform/win32_system_library.h"

#include <cwchar>
#include <iterator>

#include "platform/win32_error.h"

namespace hx {

Result<HMODULE> loadSystemLibrary(const wchar_t* fileName) {
  // On the stack, not the heap: the crash reporter loads dbghelp.dll while a
  // crashed thread may hold the heap's lock.
  wchar_t path[MAX_PATH * 2];
  const UINT length = GetSystemDirectoryW(path, MAX_PATH);
  if (length == 0) return std::unexpected(systemError(GetLastError()));
  const std::size_t nameLength = std::wcslen(fileName);
  if (length >= MAX_PATH || length + 1 + nameLength >= std::size(path)) {
    return std::unexpected(systemError(ERROR_FILENAME_EXCED_RANGE));
  }
  path[length] = L'\\';
  std::wmemcpy(path + length + 1, fileName, nameLength + 1);
  const HMODULE module = LoadLibraryW(path);
  if (!module) return std::unexpected(systemError(GetLastError()));
  return module;
}

}  // namespace hx
