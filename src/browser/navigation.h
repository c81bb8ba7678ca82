#pragma once
// Opening the site's pages: one browser window at a time, each new one
// replacing the one before. The ordering lives here, free of any window
// system, over the small PageWindow interface; the Win32 binding
// (win32_navigation.cpp) supplies real windows.

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace hx {

// The site's HTTPS origin, fixed when the build is configured.
extern const std::string_view SiteOrigin;

std::string homeAddress();          // SiteOrigin itself
std::string registrationAddress();  // SiteOrigin + "/register/index.html"
std::string loginAddress();         // SiteOrigin + "/customer/index.html"

inline constexpr std::string_view kWindowTitle = "禾溪舟";

// What a window is made with.
struct WindowParams {
  bool debug = false;          // off: no context menu, no developer tools
  std::string userDataFolder;  // empty: the default folder
  bool autoFocus = true;       // focus goes into the page on activation
  std::string title{kWindowTitle};
  int width = 1024;  // outer size, frame included
  int height = 768;
  bool centred = true;  // on the primary screen
};

// How a window's start-up wait ended.
enum class StartOutcome {
  ready,        // browser up
  unavailable,  // no browser could be started; the window explains why
  ended,        // the window was closed first
  quit,         // the thread's quit message came first; it is posted again
};

// How a window's message loop ended.
enum class RunEnd {
  gone,  // the window was destroyed
  quit,  // the thread's quit message came; it is posted again
};

// One browser window as navigation sees it. Everything but requestClose runs
// on the thread that made the window.
class PageWindow {
 public:
  virtual ~PageWindow() = default;

  // Waits, serving the thread's messages, until the browser is ready or
  // cannot be had, or the wait is ended from outside.
  virtual StartOutcome start() = 0;
  virtual void setTitle(std::string_view title) = 0;
  virtual void setIcon() = 0;
  virtual void navigate(std::string_view address) = 0;
  // The window's message loop; returns when the window is gone or the
  // thread's quit came.
  virtual RunEnd run() = 0;
  // Any thread; returns at once; nothing happens once the window is gone.
  virtual void requestClose() = 0;
};

class WindowMaker {
 public:
  virtual ~WindowMaker() = default;
  // Makes and shows the window on the calling thread; null when not even the
  // native window could be made.
  virtual std::shared_ptr<PageWindow> make(const WindowParams& params) = 0;
};

// The window made last; null until the first one, never reset. Other threads
// (the tray's quit) read it to close that window.
extern std::atomic<std::shared_ptr<PageWindow>> mainWebView;

// Replaces the current window with a new one on `address`, made by `maker`
// on the calling thread, and runs the new window's loop there.
//
// Requests nest: a window's wait and loop serve every message of the thread,
// so the tray's clicks arrive inside them and ask for the next page there.
// Only the outermost request on a thread runs windows; a request made inside
// it hands its new window over and returns at once, and the outermost one
// goes on with that window when the one it runs has gone. So the thread's
// stack does not deepen with every page opened, and a replaced window is let
// go as soon as it is gone. The outermost request returns when the window it
// runs last ends with nothing handed over, or when the thread's quit comes.
void navigateWith(WindowMaker& maker, std::string_view address);

// Asks the current window and every window still starting to close, and
// keeps any request still making its window from showing it: a window whose
// browser comes up after this never reaches mainWebView, the screen or a
// page. For the program's end. Any thread; returns at once.
void closeBrowserWindows();

// navigateWith over real browser windows (defined by the platform binding).
void doGlobalNav(std::string_view address);

}  // namespace hx
