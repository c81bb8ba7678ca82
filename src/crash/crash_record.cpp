/*
 * Builds the one-line text of a crash record from CrashFacts and picks the process exit status.
 * Names for known exception codes and access kinds come from fixed tables. Every number is
 * formatted through a 96-byte stack buffer, so the only allocation is appending to the caller's
 * string.
 */
#include "crash/crash_record.h"

#include <algorithm>
#include <cstdio>

namespace hx {
namespace {

struct KnownException {
  std::uint32_t code;
  const char* name;
};

// The codes a program meets in practice, named as the system names them.
constexpr KnownException kKnownExceptions[] = {
    {0xC0000005, "access violation"},
    {0xC00000FD, "stack overflow"},
    {0xC000001D, "illegal instruction"},
    {0xC0000094, "integer division by zero"},
    {0xC0000095, "integer overflow"},
    {0xC0000096, "privileged instruction"},
    {0xC0000006, "in-page error"},
    {0xC000008C, "array bounds exceeded"},
    {0xC0000374, "heap corruption"},
    {0xC0000409, "stack buffer overrun"},
    {0x80000003, "breakpoint"},
    {0x80000002, "datatype misalignment"},
    {0x40000015, "fatal application exit"},
};

const char* nameOf(std::uint32_t code) {
  for (const auto& known : kKnownExceptions) {
    if (known.code == code) return known.name;
  }
  return nullptr;
}

// The kinds 0, 1 and 8 get their own verb; any other kind reads as "accessing".
const char* accessVerb(std::uint32_t kind) {
  switch (kind) {
    case 0: return "reading";
    case 1: return "writing";
    case 8: return "executing";
    default: return "accessing";
  }
}

// Appends printf-formatted text through a small stack buffer.
template <class... Args>
void appendFormatted(std::string& out, const char* format, Args... args) {
  char text[96];
  const int n = std::snprintf(text, sizeof text, format, args...);
  // snprintf returns the length it wanted, so a longer text is cut to the 95 characters that fit,
  // and a negative result appends nothing.
  if (n > 0) out.append(text, std::min(static_cast<std::size_t>(n), sizeof text - 1));
}

unsigned long long wide(std::uintptr_t value) { return static_cast<unsigned long long>(value); }

}  // namespace

void appendCrashMessage(std::string& out, const CrashFacts& facts) {
  appendFormatted(out, "Unhandled exception 0x%08lX", static_cast<unsigned long>(facts.code));
  if (const char* name = nameOf(facts.code)) {
    out.append(" (").append(name);
    // The access part appears only when the code has a known name, inside its parentheses.
    if (facts.accessKind) {
      appendFormatted(out, " %s 0x%llx", accessVerb(*facts.accessKind), wide(facts.accessAddress));
    }
    out.append(")");
  }
  if (facts.module.empty()) {
    appendFormatted(out, " at 0x%llx", wide(facts.address));
  } else {
    out.append(" at ").append(facts.module);
    // Gives the address relative to the module's load address: base 0x400000 and address 0x401234
    // give +0x1234.
    appendFormatted(out, "+0x%llx", wide(facts.address - facts.moduleBase));
  }
  if (facts.threadName) {
    out.append(" in thread ").append(facts.threadName);
    appendFormatted(out, " (%llu)", static_cast<unsigned long long>(facts.threadId));
  } else {
    appendFormatted(out, " in thread %llu", static_cast<unsigned long long>(facts.threadId));
  }
  if (!facts.dumpName.empty()) out.append("; dump ").append(facts.dumpName);
}

// Codes 0, 1 and 2 become 0xC0000144, while 0xC0000005 stays as it is.
std::uint32_t crashExitStatus(std::uint32_t code) { return code <= 2 ? kUnhandledExceptionStatus : code; }

}  // namespace hx
