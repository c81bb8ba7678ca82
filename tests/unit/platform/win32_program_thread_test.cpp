// The program's own threads on Windows: the stack the system reserved for
// them, read from inside the thread, and their names.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <ostream>

#include "platform/program_thread.h"
#include "platform/thread_names.h"
#include "win32_stack_reservation.h"

namespace hx {
namespace {

using hx::testing::reservedStackOfThisThread;

std::size_t executableDefaultStack() {
  const auto* image = reinterpret_cast<const char*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  return nt->OptionalHeader.SizeOfStackReserve;
}

struct Reservation {
  const char* name;
  std::size_t asked;
  std::size_t reserved;  // 0: the executable's default
};

void PrintTo(const Reservation& r, std::ostream* out) { *out << r.name; }

class ThreadStack : public ::testing::TestWithParam<Reservation> {};

// 1.5 MiB lies above wine's smallest stack (1 MiB) and below the
// executable's default (2 MiB): without the reservation flag the size would
// only be committed and the default reserved.
TEST_P(ThreadStack, IsReservedAsAsked) {
  const Reservation& r = GetParam();
  std::size_t reserved = 0;
  const char* name = nullptr;
  auto thread = startThread({.name = "test-stack", .stackReservation = r.asked}, [&] {
    reserved = reservedStackOfThisThread();
    name = nameOfThread(currentThreadId());
  });
  ASSERT_TRUE(thread) << thread.error().message();
  thread->join();
  EXPECT_EQ(reserved, r.reserved ? r.reserved : executableDefaultStack());
  EXPECT_STREQ(name, "test-stack");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ThreadStack,
                         ::testing::Values(Reservation{"OneAndAHalfMiB", 1536 * 1024, 1536 * 1024},
                                           Reservation{"ExecutableDefault", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx
