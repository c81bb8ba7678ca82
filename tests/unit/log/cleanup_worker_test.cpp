// The clean-up thread's one-slot queue.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <vector>

#include "log/cleanup_worker.h"
#include "log_test_support.h"

namespace hx {
namespace {

using ::testing::ElementsAre;
using testing::eventually;

std::size_t threadsOfThisProcess() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(CleanupWorker, RequestsMadeDuringARunQueueOnlyOneMore) {
  std::atomic<bool> running{false};
  std::atomic<bool> release{false};
  std::atomic<int> generation{0};
  std::mutex runsMutex;
  std::vector<int> runs;  // the generation each run saw
  CleanupWorker worker([&] {
    running = true;
    release.wait(false);
    std::lock_guard lock(runsMutex);
    runs.push_back(generation.load());
  });

  worker.request();
  ASSERT_TRUE(eventually([&] { return running.load(); }));
  // Requests while the first run is held up (they must not wait for it).
  for (int i = 0; i < 5; ++i) worker.request();
  release = true;
  release.notify_all();
  ASSERT_TRUE(eventually([&] { return worker.completedRuns() >= 2; }));

  // A later request runs after whatever was still queued; at that point the
  // list shows exactly what the slot held.
  generation = 1;
  worker.request();
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(runsMutex);
    return !runs.empty() && runs.back() == 1;
  }));
  std::lock_guard lock(runsMutex);
  EXPECT_THAT(runs, ElementsAre(0, 0, 1));
}

TEST(CleanupWorker, ThreadStartsWithTheFirstRequestOnly) {
  const std::size_t before = threadsOfThisProcess();
  std::atomic<int> done{0};
  CleanupWorker worker([&] { ++done; });
  EXPECT_EQ(threadsOfThisProcess(), before);
  worker.request();
  EXPECT_EQ(threadsOfThisProcess(), before + 1);
  ASSERT_TRUE(eventually([&] { return done.load() == 1; }));
  worker.request();
  ASSERT_TRUE(eventually([&] { return done.load() == 2; }));
  EXPECT_EQ(threadsOfThisProcess(), before + 1);
}

}  // namespace
}  // namespace hx
