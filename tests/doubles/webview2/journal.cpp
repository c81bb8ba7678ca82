#include "journal.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "crash_on_call.h"
#include "fake_config.h"
#include "platform/win32_utf.h"

namespace hx::fakewv {
namespace {

// Bytes of the calling thread's stack in use below its base: how deep the
// host was when it called.
std::uintptr_t stackUsed() {
// GCC 12 takes the segment-relative read inside NtCurrentTeb for an
// out-of-bounds access of a zero-length array.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
  const auto* tib = reinterpret_cast<const NT_TIB*>(NtCurrentTeb());
#pragma GCC diagnostic pop
  const char here = 0;
  return reinterpret_cast<std::uintptr_t>(tib->StackBase) - reinterpret_cast<std::uintptr_t>(&here);
}

JournalEntry entryOf(const char* kind, const char* name, HWND host) {
  JournalEntry entry;
  entry[kind] = name;
  entry["pid"] = GetCurrentProcessId();
  entry["tid"] = GetCurrentThreadId();
  entry["stackUsed"] = stackUsed();
  if (host) entry["hwnd"] = hexHandle(host);
  return entry;
}

}  // namespace

// Every call of the host goes through here first, so this is where a call
// can be made to crash.
JournalEntry journalCall(const char* method, HWND host) {
  crashIfAsked(method);
  return entryOf("call", method, host);
}
JournalEntry journalEvent(const char* event, HWND host) { return entryOf("event", event, host); }

void writeJournal(const JournalEntry& entry) noexcept {
  try {
    const std::wstring path = journalPath();
    if (path.empty()) return;
    // Replacement instead of an exception for text that is not valid UTF-8.
    const std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // Append-only access makes each write land at the end even with several
    // processes (or several copies of this DLL) writing the same journal.
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    FlushFileBuffers(file);
    CloseHandle(file);
  } catch (...) {
  }
}

std::string hexHandle(const void* handle) {
  char text[2 + 16 + 1];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(handle)));
  return text;
}

std::string hexCode(HRESULT code) {
  char text[2 + 8 + 1];
  std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(code));
  return text;
}

nlohmann::ordered_json textOrNull(LPCWSTR text) {
  if (!text) return nullptr;
  return toUtf8(text);
}

}  // namespace hx::fakewv
