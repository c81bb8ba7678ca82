#include "browser/navigation.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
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
    for (auto& entry : starting_) {
      if (entry.overtaken) continue;
      entry.overtaken = true;
      entry.window->requestClose();
    }
    return ++latest_;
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
    if (overtaken || outcome == StartOutcome::ended) return false;
    mainWebView.store(window);
    return true;
  }

 private:
  struct Starting {
    std::shared_ptr<PageWindow> window;
    bool overtaken;
  };

  std::mutex mutex_;
  std::uint64_t latest_ = 0;
  std::vector<Starting> starting_;
};

Requests requests;

}  // namespace

void navigateWith(WindowMaker& maker, std::string_view address) {
  const std::uint64_t ticket = requests.begin();

  // Dropping an unused window destroys it here, on its own thread.
  const std::shared_ptr<PageWindow> window = maker.make(WindowParams{});
  if (!window || !requests.track(window, ticket)) return;
  if (!requests.settle(window, window->start())) return;

  // A window without a browser still goes through every step: it explains
  // itself in its client area and closes like any other.
  window->setTitle(kWindowTitle);
  window->setIcon();
  window->navigate(address);
  window->run();
}

}  // namespace hx
