#pragma once
// A minidump of this process, written with the system's MiniDumpWriteDump.

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "platform/error.h"

namespace hx {

// Writes the dump to a new file at `path`, with the exception that
// `pointers` describe as raised on the thread `threadId`; both may be
// empty (no exception). dbghelp.dll is loaded from the system folder at the
// first call, so the program carries no dependency on it until it crashes.
// `progress` counts up as the dump takes in each thread, module and memory
// range, so that a waiter can tell a slow dump from a stuck one.
[[nodiscard]] Error writeMinidump(const wchar_t* path, DWORD threadId, EXCEPTION_POINTERS* pointers,
                                  std::atomic<std::uint32_t>& progress);

}  // namespace hx
