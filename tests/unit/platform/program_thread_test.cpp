// The program's own threads: they run their body with the stack they asked
// for and carry their name while they run.

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstddef>

#include "platform/program_thread.h"
#include "platform/thread_names.h"

namespace hx {
namespace {

// Tests startThread by having each worker store its stack size, id or name in captured locals,
// which the test reads only after join. A detached thread is instead met through an atomic wait
// and notify. Stack size comes from the non-portable pthread_getattr_np. Names come from
// nameOfThread, which must return the given name while the thread runs, a name set later by
// adoptThisThread, and null once the thread has ended or for a thread never named.
std::size_t stackSizeOfThisThread() {
  pthread_attr_t attributes;
  std::size_t size = 0;
  // If the attributes cannot be read, size stays 0, so the stack check fails rather than passing
  // by chance.
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
  }
  return size;
}

TEST(ProgramThread, RunsWithTheStackItAskedForAndItsNameUntilItEnds) {
  constexpr std::size_t kStack = 192 * 1024;
  std::size_t stack = 0;
  const char* nameInside = nullptr;
  ThreadId id = 0;
  auto thread = startThread({.name = "test-worker", .stackReservation = kStack}, [&] {
    stack = stackSizeOfThisThread();
    id = currentThreadId();
    nameInside = nameOfThread(id);
  });
  ASSERT_TRUE(thread) << thread.error().message();
  // Join before reading stack, id and nameInside; the worker writes them.
  thread->join();
  EXPECT_EQ(stack, kStack);
  ASSERT_NE(nameInside, nullptr);
  EXPECT_STREQ(nameInside, "test-worker");
  // The worker's id differs from the test thread's, so the lookup below really asks about the
  // ended worker.
  EXPECT_NE(id, currentThreadId());
  EXPECT_EQ(nameOfThread(id), nullptr) << "a thread that ended keeps no name";
}

TEST(ProgramThread, ADetachedThreadRunsOnItsOwn) {
  std::atomic<bool> ran{false};
  {
    auto thread = startThread({.name = "test-detached"}, [&] {
      ran = true;
      ran.notify_one();
    });
    ASSERT_TRUE(thread);
  }  // not joined: left to run
  // Blocks only while ran is still false; if the worker already stored true, the wait returns at
  // once.
  ran.wait(false);
  EXPECT_TRUE(ran);
}

TEST(ProgramThread, AnAdoptedThreadIsNamed) {
  const char* name = nullptr;
  auto thread = startThread({.name = "before"}, [&] {
    adoptThisThread("adopted");
    name = nameOfThread(currentThreadId());
  });
  ASSERT_TRUE(thread);
  thread->join();
  EXPECT_STREQ(name, "adopted");
}

TEST(ProgramThread, AnUnnamedThreadHasNoName) { EXPECT_EQ(nameOfThread(currentThreadId()), nullptr); }

}  // namespace
}  // namespace hx
