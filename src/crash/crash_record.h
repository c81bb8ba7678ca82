#pragma once
// What the one fatal record of a crash says, and the status the process
// ends with. Building the message allocates nothing once the buffer has
// room: the thread that crashed may hold the heap's lock.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hx {

struct CrashFacts {
  std::uint32_t code = 0;          // the exception code
  std::uintptr_t address = 0;      // where it happened
  std::string_view module = {};    // file name of the module holding the address; empty when none does
  std::uintptr_t moduleBase = 0;   // that module's load address
  const char* threadName = nullptr;  // the thread's name, when it is one of the program's
  std::uint64_t threadId = 0;
  // For an access violation: what the instruction did (0 read, 1 write,
  // 8 execute) at which address.
  std::optional<std::uint32_t> accessKind = {};
  std::uintptr_t accessAddress = 0;
  std::string_view dumpName = {};  // the minidump being written beside the log
};

// Appends the record's message, for instance
//   Unhandled exception 0xC0000005 (access violation writing 0x10) at
//   hexizhou.exe+0x1234 in thread main (1044); dump hexizhou-crash-2024-05-01T05-04-05.123.dmp
// on one line; a thread of no name shows as "thread 1044", an address in no
// module as itself.
void appendCrashMessage(std::string& out, const CrashFacts& facts);

// The exit status of a crashed process: the exception code, as Windows
// itself reports an unhandled exception, except for the three codes that
// would read as the program's own statuses (0, 1 and 2), which become
// 0xC0000144, "unhandled exception".
std::uint32_t crashExitStatus(std::uint32_t code);

inline constexpr std::uint32_t kUnhandledExceptionStatus = 0xC0000144;

}  // namespace hx
