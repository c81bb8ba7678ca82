#include "browser/navigation.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "log/logger.h"

#ifndef HX_SITE_ORIGIN
#error "HX_SITE_ORIGIN must name the site's origin (set by the build)"
#endif

namespace hx {

const std::string_view SiteOrigin = HX_SITE_ORIGIN;

std::string homeAddress() { return std::string(SiteOrigin); }
std::string registrationAddress() { return std::string(SiteOrigin) + "/register/index.html"; }
std::string loginAddress() { return std::string(SiteOrigin) + "/customer/index.html"; }

std::atomic<std::shared_ptr<PageWindow>> mainWebView;

namespace {

// Which request is the latest, and the windows still in their start-up wait.
//
// A window only reaches mainWebView once its browser is up, and that wait
// serves the thread's messages: a tray click can start a further request
// inside it (same thread), and the first window at start-up is made on
// another thread than the tray's requests. Closing only mainWebView would
// leave such a starting window open beside its replacement. So every request
// also closes every window still starting, on any thread, and a window whose
// request was overtaken before it could be tracked is dropped (destroyed)
// unstarted. A window that was overtaken is never stored, titled, navigated
// or run: its request returns quietly once its wait ends.
//
// One short lock covers "close what is there, become the latest" and "stop
// starting, become mainWebView", so a request on one thread cannot slip
// between those two steps of a request on another.
class Requests {
 public:
  // Closes the current window and every starting one; returns the ticket of
  // the new request.
  std::uint64_t begin() {
    std::lock_guard lock(mutex_);
    if (auto previous = mainWebView.load()) {
      appLog.Info("AAA");
      previous->requestClose();
    }
    closeStarting();
    return ++latest_;
  }

  // The same with no request to follow: the windows close, and a request
  // still making its window is overtaken, so nothing opens afterwards.
  void closeAll() {
    std::lock_guard lock(mutex_);
    if (auto current = mainWebView.load()) current->requestClose();
    closeStarting();
    ++latest_;
  }

  // False when a later request began while this one was making its window.
  bool track(const std::shared_ptr<PageWindow>& window, std::uint64_t ticket) {
    std::lock_guard lock(mutex_);
    if (ticket != latest_) return false;
    starting_.push_back({window, false});
    return true;
  }

  // Ends the window's start; stores it as mainWebView unless it was
  // overtaken or its wait ended without a window to show.
  bool settle(const std::shared_ptr<PageWindow>& window, StartOutcome outcome) {
    std::lock_guard lock(mutex_);
    const auto it = std::ranges::find(starting_, window, &Starting::window);
    const bool overtaken = it == starting_.end() || it->overtaken;
    if (it != starting_.end()) starting_.erase(it);
    if (overtaken || outcome == StartOutcome::ended || outcome == StartOutcome::quit) return false;
    mainWebView.store(window);
    return true;
  }

  // Forgets a window that will never be started.
  void drop(const std::shared_ptr<PageWindow>& window) {
    std::lock_guard lock(mutex_);
    std::erase_if(starting_, [&](const Starting& entry) { return entry.window == window; });
  }

 private:
  void closeStarting() {
    for (auto& entry : starting_) {
      if (entry.overtaken) continue;
      entry.overtaken = true;
      entry.window->requestClose();
    }
  }

  struct Starting {
    std::shared_ptr<PageWindow> window;
    bool overtaken;
  };

  std::mutex mutex_;
  std::uint64_t latest_ = 0;
  std::vector<Starting> starting_;
};

Requests requests;

// The windows of the outermost request on one thread: the one it runs, and
// the one a later request on the same thread handed over to run next.
class ThreadNavigation {
 public:
  ThreadNavigation() : outer_(std::exchange(current, this)) {}
  ~ThreadNavigation() {
    current = outer_;
    if (next_.window) requests.drop(next_.window);
  }
  ThreadNavigation(const ThreadNavigation&) = delete;
  ThreadNavigation& operator=(const ThreadNavigation&) = delete;

  // The outermost request running on the calling thread, if any.
  static ThreadNavigation* active() { return current; }

  // A window handed over earlier and not yet begun was closed by the request
  // that replaces it; it is let go here, unstarted (dropping it destroys it,
  // on this thread).
  void handOver(std::shared_ptr<PageWindow> window, std::string_view address) {
    if (next_.window) requests.drop(next_.window);
    next_ = {std::move(window), std::string(address)};
  }

  // Runs the window handed over, then whichever was handed over while it
  // ran, until one ends with none waiting or the thread's quit comes.
  void run() {
    while (next_.window) {
      const Page page = std::exchange(next_, {});
      const StartOutcome outcome = page.window->start();
      if (outcome == StartOutcome::quit) return;
      if (!requests.settle(page.window, outcome)) continue;
      // A window without a browser still goes through every step: it
      // explains itself in its client area and closes like any other.
      page.window->setTitle(kWindowTitle);
      page.window->setIcon();
      page.window->navigate(page.address);
      if (page.window->run() == RunEnd::quit) return;
    }
  }

 private:
  struct Page {
    std::shared_ptr<PageWindow> window;
    std::string address;
  };

  static thread_local ThreadNavigation* current;
  ThreadNavigation* const outer_;
  Page next_;
};

thread_local ThreadNavigation* ThreadNavigation::current = nullptr;

}  // namespace

void closeBrowserWindows() { requests.closeAll(); }

void navigateWith(WindowMaker& maker, std::string_view address) {
  const std::uint64_t ticket = requests.begin();

  // Dropping an unused window destroys it here, on its own thread.
  std::shared_ptr<PageWindow> window = maker.make(WindowParams{});
  if (!window || !requests.track(window, ticket)) return;
  if (ThreadNavigation* outer = ThreadNavigation::active()) return outer->handOver(std::move(window), address);

  ThreadNavigation navigation;
  navigation.handOver(std::move(window), address);
  navigation.run();
}

}  // namespace hx
