/*
 * Crashes the calling thread when HX_FAKE_WEBVIEW2_CRASH names this call and its turn. The
 * variable is read again at each call. A single atomic counter for the process numbers the
 * matching calls, so the chosen occurrence is reached only once, even across threads.
 */
#include "crash_on_call.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "deliberate_crashes.h"

namespace hx::fakewv {
namespace {

using doubles::recurseWithoutEnd;
using doubles::writeToUnmappedMemory;

std::string crashRequest() {
  char value[256];
  const DWORD n = GetEnvironmentVariableA("HX_FAKE_WEBVIEW2_CRASH", value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

std::atomic<unsigned> callsSeen{0};

}  // namespace

void crashIfAsked(const char* call) {
  const std::string request = crashRequest();
  const auto first = request.find(':');
  const auto second = request.find(':', first + 1);
  if (first == std::string::npos || second == std::string::npos || request.compare(0, first, call) != 0) return;
  const unsigned occurrence = static_cast<unsigned>(std::strtoul(request.c_str() + first + 1, nullptr, 10));
  // Only calls whose name matches reach the counter. An occurrence of 0, or one that does not
  // parse, never matches.
  if (callsSeen.fetch_add(1) + 1 != occurrence) return;
  const std::string how = request.substr(second + 1);
  if (how == "access-violation") writeToUnmappedMemory();
  if (how == "stack-overflow") recurseWithoutEnd(0);
}

}  // namespace hx::fakewv
