// The order in which a request replaces the current window, over fake windows
// that record what is done to them.

#include "browser/navigation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "log/logger.h"

namespace hx {
namespace {

using ::testing::ElementsAre;

class Journal {
 public:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> events_;
};

// Behaves as a real window does at this interface: a close request made
// while it is starting ends its start-up wait.
class FakeWindow final : public PageWindow {
 public:
  FakeWindow(std::string name, Journal& journal) : name_(std::move(name)), journal_(journal) {}

  std::function<void()> duringStart;  // e.g. a further request served by the wait
  std::function<void()> duringRun;
  StartOutcome outcome = StartOutcome::ready;
  RunEnd runEnd = RunEnd::gone;
  // False: the browser came up before the close request reached the wait.
  bool closeEndsStart = true;
  std::atomic<int> closeRequests = 0;
  static inline int runsInProgress = 0;  // on the test's thread
  static inline int deepestRuns = 0;

  StartOutcome start() override {
    journal_.add(name_ + " start");
    if (duringStart) duringStart();
    return closeRequests > 0 && closeEndsStart ? StartOutcome::ended : outcome;
  }
  void setTitle(std::string_view title) override {
    const bool stored = mainWebView.load().get() == this;
    journal_.add(name_ + " title " + std::string(title) + (stored ? " (stored)" : " (not stored)"));
  }
  void setIcon() override { journal_.add(name_ + " icon"); }
  void navigate(std::string_view address) override { journal_.add(name_ + " navigate " + std::string(address)); }
  RunEnd run() override {
    journal_.add(name_ + " run");
    deepestRuns = std::max(deepestRuns, ++runsInProgress);
    if (duringRun) duringRun();
    --runsInProgress;
    return runEnd;
  }
  void requestClose() override {
    ++closeRequests;
    journal_.add(name_ + " close");
  }

 private:
  std::string name_;
  Journal& journal_;
};

// Hands out the prepared windows in order.
class FakeMaker final : public WindowMaker {
 public:
  explicit FakeMaker(Journal& journal) : journal_(journal) {}

  std::shared_ptr<FakeWindow> prepare(const std::string& name) {
    auto window = std::make_shared<FakeWindow>(name, journal_);
    names_.push_back(name);
    windows_.push_back(window);
    return window;
  }

  std::function<void()> beforeMake;
  std::vector<WindowParams> params;

  std::shared_ptr<PageWindow> make(const WindowParams& p) override {
    if (beforeMake) beforeMake();
    params.push_back(p);
    journal_.add(names_.front() + " make");
    auto window = windows_.front();
    names_.pop_front();
    windows_.pop_front();
    return window;
  }

 private:
  Journal& journal_;
  std::deque<std::string> names_;
  std::deque<std::shared_ptr<FakeWindow>> windows_;
};

class CapturedLog final : public Writer {
 public:
  WriteResult Write(std::string_view record) override {
    std::lock_guard lock(mutex_);
    records_.emplace_back(record);
    return {record.size(), {}};
  }
  int count(std::string_view message) {
    std::lock_guard lock(mutex_);
    const std::string ending = "msg=" + std::string(message) + "\n";
    int n = 0;
    for (const auto& r : records_) n += r.ends_with(ending);
    return n;
  }
  std::size_t size() {
    std::lock_guard lock(mutex_);
    return records_.size();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> records_;
};

class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mainWebView.store(nullptr);
    appLog.SetLevel(Level::Debug);
    appLog.SetOutput(&log);
  }
  void TearDown() override { appLog.SetOutput(&afterwards); }

  CapturedLog log;
  CapturedLog afterwards;  // outlives the test: appLog is process-wide
  Journal journal;
  FakeMaker maker{journal};
};

TEST_F(NavigationTest, FirstWindowIsMadeStoredTitledGivenTheIconNavigatedAndRunInThatOrder) {
  auto a = maker.prepare("A");
  navigateWith(maker, "https://site.test/x");

  EXPECT_THAT(journal.events(), ElementsAre("A make", "A start", "A title 禾溪舟 (stored)", "A icon",
                                            "A navigate https://site.test/x", "A run"));
  EXPECT_EQ(log.size(), 0u) << "the first window logs nothing";
  EXPECT_EQ(mainWebView.load(), a) << "still the window made last after its loop ended";

  ASSERT_EQ(maker.params.size(), 1u);
  const WindowParams& p = maker.params[0];
  EXPECT_FALSE(p.debug);
  EXPECT_EQ(p.userDataFolder, "");
  EXPECT_TRUE(p.autoFocus);
  EXPECT_EQ(p.title, "禾溪舟");
  EXPECT_EQ(p.width, 1024);
  EXPECT_EQ(p.height, 768);
  EXPECT_TRUE(p.centred);
}

TEST_F(NavigationTest, EveryLaterRequestLogsAaaOnceAndClosesOnlyTheWindowBefore) {
  auto a = maker.prepare("A");
  auto b = maker.prepare("B");
  auto c = maker.prepare("C");
  navigateWith(maker, "a");                          // its loop ends: the user closed it
  b->duringRun = [&] { navigateWith(maker, "c"); };  // a tray click served by B's loop
  navigateWith(maker, "b");

  EXPECT_EQ(log.count("AAA"), 2);
  EXPECT_EQ(a->closeRequests, 1) << "closed again although already gone: harmless";
  EXPECT_EQ(b->closeRequests, 1);
  EXPECT_EQ(c->closeRequests, 0);
  EXPECT_EQ(mainWebView.load(), c);
  EXPECT_THAT(
      journal.events(),
      ElementsAre("A make", "A start", "A title 禾溪舟 (stored)", "A icon", "A navigate a", "A run",  //
                  "A close", "B make", "B start", "B title 禾溪舟 (stored)", "B icon", "B navigate b",
                  "B run",  //
                  "B close", "C make", "C start", "C title 禾溪舟 (stored)", "C icon", "C navigate c", "C run"));
}

// A tray click served by a window's start-up wait runs a further request
// inside it; the starting window is not yet mainWebView.
TEST_F(NavigationTest, RequestsMadeDuringStartUpWaitsCloseTheStartingWindowsAndOnlyTheLatestRuns) {
  for (const int depth : {2, 3, 5}) {
    SCOPED_TRACE("windows nested: " + std::to_string(depth));
    mainWebView.store(nullptr);
    const auto name = [depth](int i) { return std::to_string(depth) + "W" + std::to_string(i); };
    std::vector<std::shared_ptr<FakeWindow>> windows;
    for (int i = 0; i < depth; ++i) windows.push_back(maker.prepare(name(i)));
    for (int i = 0; i + 1 < depth; ++i) {
      windows[i]->duringStart = [&, i] { navigateWith(maker, "page" + std::to_string(i + 1)); };
    }
    navigateWith(maker, "page0");

    const auto events = journal.events();
    for (int i = 0; i + 1 < depth; ++i) {
      EXPECT_EQ(windows[i]->closeRequests, 1) << name(i);
      for (const char* step : {" icon", " run"}) {
        EXPECT_EQ(std::ranges::count(events, name(i) + step), 0) << name(i) << " must not go on after being replaced";
      }
    }
    EXPECT_EQ(windows.back()->closeRequests, 0);
    EXPECT_EQ(mainWebView.load(), windows.back());
    const std::string last = name(depth - 1);
    EXPECT_EQ(std::ranges::count(events, last + " navigate page" + std::to_string(depth - 1)), 1);
    EXPECT_EQ(std::ranges::count(events, last + " run"), 1);
  }
  EXPECT_EQ(log.count("AAA"), 0) << "no window was ever stored before the last";
}

TEST_F(NavigationTest, AWindowWhoseStartIsEndedIsNeitherStoredNorRun) {
  auto a = maker.prepare("A");
  auto b = maker.prepare("B");
  navigateWith(maker, "a");
  b->outcome = StartOutcome::ended;  // closed by the user, or the quit came, while starting
  navigateWith(maker, "b");

  EXPECT_EQ(mainWebView.load(), a);
  EXPECT_THAT(journal.events(), testing::IsSupersetOf({"B make", "B start"}));
  EXPECT_EQ(std::ranges::count(journal.events(), "B run"), 0);
  EXPECT_EQ(std::ranges::count(journal.events(), "B icon"), 0);
}

TEST_F(NavigationTest, AWindowWithoutBrowserIsStillStoredTitledAndRun) {
  auto a = maker.prepare("A");
  a->outcome = StartOutcome::unavailable;
  navigateWith(maker, "a");

  EXPECT_EQ(mainWebView.load(), a);
  EXPECT_THAT(journal.events(),
              ElementsAre("A make", "A start", "A title 禾溪舟 (stored)", "A icon", "A navigate a", "A run"));
}

// The first window is made on the tray-ready thread; a click on the tray
// (main thread) may come while it is still starting.
TEST_F(NavigationTest, ARequestOnAnotherThreadClosesAWindowStillStarting) {
  auto a = maker.prepare("A");
  auto b = maker.prepare("B");
  std::promise<void> aStarting;
  std::promise<void> bDone;
  a->duringStart = [&] {
    aStarting.set_value();
    bDone.get_future().wait();
  };
  std::thread trayReady([&] { navigateWith(maker, "home"); });
  aStarting.get_future().wait();
  navigateWith(maker, "login");
  bDone.set_value();
  trayReady.join();

  EXPECT_EQ(a->closeRequests, 1);
  EXPECT_EQ(mainWebView.load(), b);
  EXPECT_EQ(std::ranges::count(journal.events(), "A run"), 0);
  EXPECT_EQ(std::ranges::count(journal.events(), "B run"), 1);
}

// Overtaken by a request on another thread, or by the program's end.
TEST_F(NavigationTest, ARequestOvertakenWhileMakingItsWindowDropsThatWindowUnstarted) {
  for (const bool byTheEnd : {false, true}) {
    SCOPED_TRACE(byTheEnd ? "by the program's end" : "by a request");
    mainWebView.store(nullptr);
    Journal otherJournal;
    FakeMaker slowMaker(otherJournal);
    auto a = slowMaker.prepare("A");
    const std::shared_ptr<FakeWindow> b = byTheEnd ? nullptr : maker.prepare("B");
    std::promise<void> aMaking;
    std::promise<void> overtaken;
    slowMaker.beforeMake = [&] {
      aMaking.set_value();
      overtaken.get_future().wait();
    };
    std::thread trayReady([&] { navigateWith(slowMaker, "home"); });
    aMaking.get_future().wait();
    if (byTheEnd) {
      closeBrowserWindows();
    } else {
      navigateWith(maker, "login");
    }
    overtaken.set_value();
    trayReady.join();

    EXPECT_THAT(otherJournal.events(), ElementsAre("A make")) << "never started, stored or run";
    EXPECT_EQ(mainWebView.load(), b);
    EXPECT_EQ(a.use_count(), 1) << "nothing keeps the dropped window";
  }
}

// Every tray click arrives inside the loop of the window open at the time and
// asks for the next page there. However many pages the user opens that way,
// no loop runs inside another, and each replaced window is let go.
TEST_F(NavigationTest, PagesOpenedFromInsideAWindowsLoopRunOneAfterAnotherNotNested) {
  constexpr int kPages = 1000;
  std::vector<std::weak_ptr<FakeWindow>> made;
  for (int i = 0; i < kPages; ++i) {
    auto window = maker.prepare("W" + std::to_string(i));
    if (i + 1 < kPages) window->duringRun = [this, i] { navigateWith(maker, "page" + std::to_string(i + 1)); };
    made.push_back(window);
  }
  FakeWindow::deepestRuns = 0;
  navigateWith(maker, "page0");

  EXPECT_EQ(FakeWindow::deepestRuns, 1) << "a window's loop ran inside another's";
  EXPECT_EQ(log.count("AAA"), kPages - 1);
  EXPECT_EQ(mainWebView.load(), made.back().lock());
  const auto alive = std::ranges::count_if(made, [](const auto& w) { return !w.expired(); });
  EXPECT_EQ(alive, 1) << "only mainWebView's window may still be held";
  const auto events = journal.events();
  EXPECT_EQ(std::ranges::count(events, "W999 navigate page999"), 1);
  EXPECT_EQ(std::ranges::count(events, "W998 close"), 1);
}

// Several clicks before the thread's loop comes back: only the last page is
// started; the windows of the others are closed and let go unstarted.
TEST_F(NavigationTest, OfSeveralRequestsMadeInsideOneLoopOnlyTheLastIsStarted) {
  auto a = maker.prepare("A");
  std::weak_ptr<FakeWindow> b = maker.prepare("B");
  std::weak_ptr<FakeWindow> c = maker.prepare("C");
  auto d = maker.prepare("D");
  a->duringRun = [&] {
    navigateWith(maker, "b");
    navigateWith(maker, "c");
    navigateWith(maker, "d");
  };
  navigateWith(maker, "a");

  const auto events = journal.events();
  for (const char* step : {"B start", "C start"}) EXPECT_EQ(std::ranges::count(events, step), 0) << step;
  EXPECT_TRUE(b.expired() && c.expired()) << "the skipped windows are let go";
  EXPECT_EQ(std::ranges::count(events, "D navigate d"), 1);
  EXPECT_EQ(mainWebView.load(), d);
  EXPECT_EQ(log.count("AAA"), 3);
}

// The quit (the tray's end) ends the outermost request at once, also when a
// page was asked for just before it.
TEST_F(NavigationTest, TheQuitEndsTheRequestAndDropsAWindowHandedOverBeforeIt) {
  auto a = maker.prepare("A");
  std::weak_ptr<FakeWindow> b = maker.prepare("B");
  a->duringRun = [&] { navigateWith(maker, "b"); };
  a->runEnd = RunEnd::quit;
  navigateWith(maker, "a");

  EXPECT_EQ(std::ranges::count(journal.events(), "B start"), 0);
  EXPECT_TRUE(b.expired());
  EXPECT_EQ(mainWebView.load(), a);

  auto c = maker.prepare("C");
  c->outcome = StartOutcome::quit;
  navigateWith(maker, "c");
  EXPECT_EQ(std::ranges::count(journal.events(), "C run"), 0);
  EXPECT_EQ(mainWebView.load(), a) << "a window whose start the quit ended is not stored";
}

// The program's end (the tray's quit, the end of the session) while the
// first window is still starting on the tray-ready thread: that window is not
// mainWebView yet, and still closes and never shows a page, also when its
// browser came up before the close request reached its wait.
TEST_F(NavigationTest, ClosingEveryWindowReachesAWindowStillStartingOnAnotherThread) {
  for (const bool closeEndsStart : {true, false}) {
    SCOPED_TRACE(closeEndsStart ? "the close ends the wait" : "the browser came up first");
    mainWebView.store(nullptr);
    Journal events;
    FakeMaker trayReadyMaker(events);
    auto a = trayReadyMaker.prepare("A");
    a->closeEndsStart = closeEndsStart;
    std::promise<void> aStarting;
    std::promise<void> closed;
    a->duringStart = [&] {
      aStarting.set_value();
      closed.get_future().wait();
    };
    std::thread trayReady([&] { navigateWith(trayReadyMaker, "home"); });
    aStarting.get_future().wait();
    closeBrowserWindows();
    closed.set_value();
    trayReady.join();

    EXPECT_THAT(events.events(), ElementsAre("A make", "A start", "A close"));
    EXPECT_EQ(mainWebView.load(), nullptr);
  }
}

TEST_F(NavigationTest, ClosingEveryWindowClosesTheCurrentOneAndLogsNothing) {
  auto a = maker.prepare("A");
  navigateWith(maker, "a");
  closeBrowserWindows();

  EXPECT_EQ(a->closeRequests, 1);
  EXPECT_EQ(mainWebView.load(), a);
  EXPECT_EQ(log.size(), 0u);
}

}  // namespace
}  // namespace hx
