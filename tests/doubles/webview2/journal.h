#pragma once
// The stand-in's record of what it was asked and what it did: one JSON
// object per line, appended to the file HX_FAKE_WEBVIEW2_JOURNAL names (no
// file, no journal). Every line starts with "call" (a method or entry the
// host called) or "event" (something the stand-in did on its own: a
// completion, a raised event), then "pid", "tid", "stackUsed" (bytes of the
// thread's stack in use at that moment: how deeply the host called) and, for
// anything tied to a host window, "hwnd" (that window, "0x" and lower-case
// hex).

#include <windows.h>

#include <nlohmann/json.hpp>

namespace hx::fakewv {

using JournalEntry = nlohmann::ordered_json;

JournalEntry journalCall(const char* method, HWND host = nullptr);
JournalEntry journalEvent(const char* event, HWND host = nullptr);

// Appends the line and flushes it, so a test reading concurrently never sees
// half a record. Never throws.
void writeJournal(const JournalEntry& entry) noexcept;

std::string hexHandle(const void* handle);  // "0x1a2b"
std::string hexCode(HRESULT code);          // "0x80004005"
nlohmann::ordered_json textOrNull(LPCWSTR text);

}  // namespace hx::fakewv
