#include "crash/win32_minidump.h"

#include <dbghelp.h>

#include <cwchar>

#include "platform/win32_error.h"
#include "platform/win32_handles.h"

namespace hx {
namespace {

using MiniDumpWriteDumpFn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                          PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

// From the system folder by its full path, never by bare name: a
// dbghelp.dll in the working directory must not be the one that runs.
Result<MiniDumpWriteDumpFn> miniDumpWriteDump() {
  wchar_t path[MAX_PATH + 16];
  const UINT length = GetSystemDirectoryW(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::unexpected(systemError(GetLastError()));
  std::wcscpy(path + length, L"\\dbghelp.dll");
  // Kept loaded: the process ends right after the dump anyway.
  const HMODULE dbghelp = LoadLibraryW(path);
  if (!dbghelp) return std::unexpected(systemError(GetLastError()));
  const auto function =
      reinterpret_cast<MiniDumpWriteDumpFn>(reinterpret_cast<void*>(GetProcAddress(dbghelp, "MiniDumpWriteDump")));
  if (!function) return std::unexpected(systemError(GetLastError()));
  return function;
}

// Counts each step; includes every thread and module, as without a callback.
BOOL CALLBACK countStep(void* progress, const PMINIDUMP_CALLBACK_INPUT input, PMINIDUMP_CALLBACK_OUTPUT) {
  static_cast<std::atomic<std::uint32_t>*>(progress)->fetch_add(1);
  switch (input->CallbackType) {
    case IncludeThreadCallback:
    case IncludeModuleCallback:
    case ThreadCallback:
    case ThreadExCallback:
    case ModuleCallback:
      return TRUE;
    default:
      return FALSE;  // no memory of our own to add, no cancelling
  }
}

}  // namespace

Error writeMinidump(const wchar_t* path, DWORD threadId, EXCEPTION_POINTERS* pointers,
                    std::atomic<std::uint32_t>& progress) {
  const auto write = miniDumpWriteDump();
  if (!write) return write.error();
  const UniqueHandle file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return systemError(GetLastError());
  MINIDUMP_EXCEPTION_INFORMATION exception{threadId, pointers, FALSE};
  MINIDUMP_CALLBACK_INFORMATION callback{countStep, &progress};
  if (!(*write)(GetCurrentProcess(), GetCurrentProcessId(), file.get(), MiniDumpNormal, pointers ? &exception : nullptr,
                nullptr, &callback)) {
    return systemError(GetLastError());
  }
  return {};
}

}  // namespace hx
