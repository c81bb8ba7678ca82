// The fatal record of a crash and the status the process ends with.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "crash/crash_record.h"

namespace hx {
namespace {

// Holds the case name, which gtest uses as the test name, the crash facts, and the exact message
// expected for them.
struct MessageCase {
  const char* name;
  CrashFacts facts;
  const char* message;
};

// The module offset is address minus moduleBase, so 0x401234 − 0x400000 gives "+0x1234".
// accessKind 1 reads as "writing" and 8 as "executing". Without a module the raw address is
// printed. Without a thread name, only the id is printed. Without a dump name, the "; dump" part
// is left out. A code with no known text gets no parenthesis.
const MessageCase kMessages[] = {
    {"AccessViolationInANamedThread",
     {.code = 0xC0000005, .address = 0x401234, .module = "hexizhou.exe", .moduleBase = 0x400000,
      .threadName = "main", .threadId = 1044, .accessKind = 1, .accessAddress = 0x10,
      .dumpName = "hexizhou-crash-2024-05-01T05-04-05.123.dmp"},
     "Unhandled exception 0xC0000005 (access violation writing 0x10) at hexizhou.exe+0x1234 in thread main (1044); "
     "dump hexizhou-crash-2024-05-01T05-04-05.123.dmp"},
    {"StackOverflowInAnotherModule",
     {.code = 0xC00000FD, .address = 0x7ffb12345678, .module = "EmbeddedBrowserWebView.dll",
      .moduleBase = 0x7ffb12340000, .threadName = "tray-ready", .threadId = 7,
      .dumpName = "hexizhou-crash-2024-05-01T05-04-05.123.dmp"},
     "Unhandled exception 0xC00000FD (stack overflow) at EmbeddedBrowserWebView.dll+0x5678 in thread tray-ready (7); "
     "dump hexizhou-crash-2024-05-01T05-04-05.123.dmp"},
    {"UnknownCodeOutsideAnyModuleInAThreadOfNoName",
     {.code = 0xE06D7363, .address = 0xdeadbeef, .threadId = 2216},
     "Unhandled exception 0xE06D7363 at 0xdeadbeef in thread 2216"},
    {"ExecutingData",
     {.code = 0xC0000005, .address = 0x5000, .threadName = "HTTP connection", .threadId = 9, .accessKind = 8,
      .accessAddress = 0x5000},
     "Unhandled exception 0xC0000005 (access violation executing 0x5000) at 0x5000 in thread HTTP connection (9)"},
};

// Test listings show the case's name, not its bytes.
void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.name; }

class CrashMessage : public ::testing::TestWithParam<MessageCase> {};

// The message is appended after text already in the buffer, and that text must be kept unchanged.
TEST_P(CrashMessage, NamesTheCodeThePlaceAndTheThread) {
  std::string out = "msg: ";
  appendCrashMessage(out, GetParam().facts);
  EXPECT_EQ(out, std::string("msg: ") + GetParam().message);
}

// Test names come from the case names, so each must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Crashes, CrashMessage, ::testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

// With 512 bytes reserved, the first case's full message must fit. An unchanged data pointer shows
// no reallocation took place while it was written.
TEST(CrashMessage, NeedsNoMoreRoomThanTheBufferHas) {
  std::string out;
  out.reserve(512);
  const char* before = out.data();
  appendCrashMessage(out, kMessages[0].facts);
  EXPECT_EQ(out.data(), before) << "the buffer was reallocated";
}

// Codes 0, 1 and 2 become 0xC0000144; every other listed code, 3 included, is returned unchanged.
TEST(CrashExitStatus, IsTheCodeUnlessItWouldReadAsTheProgramsOwnStatus) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {0xC0000005, 0xC0000005}, {0xC00000FD, 0xC00000FD}, {0x80000003, 0x80000003}, {3, 3},
      {0, 0xC0000144},          {1, 0xC0000144},          {2, 0xC0000144},
  };
  // The failing code is printed alongside any mismatch.
  for (const auto& [code, status] : cases) EXPECT_EQ(crashExitStatus(code), status) << code;
}

}  // namespace
}  // namespace hx
