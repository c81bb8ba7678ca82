#include "crash/win32_minidump.h"

#include <dbghelp.h>

#include "platform/win32_error.h"
#include "platform/win32_handles.h"
#include "platform/win32_system_library.h"

namespace hx {
namespace {

using MiniDumpWriteDumpFn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                          PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

// From the system folder: a dbghelp.dll in the working directory must not be
// the one that runs.
Result<MiniDumpWriteDumpFn> miniDumpWriteDump() {
  // Kept loaded: the process ends right after the dump anyway.
  const Result<HMODULE> dbghelp = loadSystemLibrary(L"dbghelp.dll");
  if (!dbghelp) return std::unexpected(dbghelp.error());
  const auto function =
      reinterpret_cast<MiniDumpWriteDumpFn>(reinterpret_cast<void*>(GetProcAddress(*dbghelp, "MiniDumpWriteDump")));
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
