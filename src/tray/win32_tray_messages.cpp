// The tray window's procedure: the icon's mouse events, menu commands, the
// shell's new taskbar, the end of the tray and the end of the session.
// Handlers run synchronously in here, with no lock held, since a handler
// that opens a browser window serves the thread's messages until that
// window ends and so may see this procedure entered again.

#include <exception>
#include <string>
#include <utility>

#include "tray/click_routing.h"
#include "tray/win32_tray.h"
#include "tray/win32_tray_report.h"

namespace hx {

static_assert(kMouseLeftDown == WM_LBUTTONDOWN && kMouseLeftUp == WM_LBUTTONUP &&
              kMouseLeftDoubleClick == WM_LBUTTONDBLCLK && kMouseRightUp == WM_RBUTTONUP);

namespace {

template <class Handler, class... Args>
void callHandler(const char* what, const Handler& handler, Args&&... args) {
  try {
    handler(std::forward<Args>(args)...);
  } catch (const std::exception& e) {
    reportTrayFailure(std::string(what) + " failed: " + e.what());
  } catch (...) {
    reportTrayFailure(std::string(what) + " failed");
  }
}

}  // namespace

LRESULT CALLBACK Win32Tray::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == WM_NCCREATE) {
    auto* tray = static_cast<Win32Tray*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(tray));
    tray->window_.store(window);
  }
  auto* tray = reinterpret_cast<Win32Tray*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!tray) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // Detached before the window goes, so no late message reaches the tray.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    tray->window_.store(nullptr);
    (void)tray->ownedWindow_.release();
    return DefWindowProcW(window, message, wParam, lParam);
  }
  try {
    return tray->handleMessage(window, message, wParam, lParam);
  } catch (...) {
    reportTrayFailure("a tray message could not be handled");
    return 0;
  }
}

LRESULT Win32Tray::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kIconCallback) {
    onIconCallback(LOWORD(lParam));
    return 0;
  }
  if (taskbarCreated_ != 0 && message == taskbarCreated_) {
    onTaskbarCreated();
    return 0;
  }
  switch (message) {
    case WM_COMMAND:
      // Menu identifiers travel in the low half of wParam; all 32 bits set
      // means that no item was picked.
      onCommand(static_cast<std::uint32_t>(wParam));
      return 0;
    case WM_TIMER:
      if (wParam != kDoubleClickTimer) return DefWindowProcW(window, message, wParam, lParam);
      onDoubleClickTimeOver();
      return 0;
    case WM_DESTROY:
      onDestroy();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      onEndSession(wParam != FALSE);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

ClickHandlersSet Win32Tray::handlersSet() {
  std::lock_guard lock(handlersMutex_);
  return {.left = bool(left_), .doubleClick = bool(double_), .right = bool(right_)};
}

TrayClickHandler Win32Tray::handlerFor(ClickAction action) {
  std::lock_guard lock(handlersMutex_);
  switch (action) {
    case ClickAction::Left:
      return left_;
    case ClickAction::Double:
      return double_;
    case ClickAction::Right:
      return right_;
    default:
      return nullptr;
  }
}

void Win32Tray::onIconCallback(UINT mouseEvent) { takeClickStep(clicks_.onMouseEvent(mouseEvent, handlersSet())); }

void Win32Tray::onDoubleClickTimeOver() {
  KillTimer(window_.load(), kDoubleClickTimer);  // once per left release
  takeClickStep(clicks_.onDoubleClickTimeOver(handlersSet()));
}

// The timer first, then the handler: a handler may open a browser window
// whose loop serves this window's later clicks before it returns.
void Win32Tray::takeClickStep(ClickStep step) {
  HWND window = window_.load();
  if (step.timer == ClickTimer::Start && !SetTimer(window, kDoubleClickTimer, GetDoubleClickTime(), nullptr)) {
    reportTrayFailure("the double-click timer cannot be started", GetLastError());
    return onDoubleClickTimeOver();  // the click acts at once rather than never
  }
  if (step.timer == ClickTimer::Cancel) KillTimer(window, kDoubleClickTimer);

  TrayMenu* menu = this;
  switch (step.action) {
    case ClickAction::Left:
    case ClickAction::Double:
    case ClickAction::Right:
      // A handler unset since the step was decided is simply not called.
      if (TrayClickHandler handler = handlerFor(step.action)) callHandler("a click handler", handler, menu);
      break;
    case ClickAction::ShowMenu:
      if (Error e = showMenu()) reportTrayFailure(e.message());
      break;
    case ClickAction::None:
      break;
  }
}

void Win32Tray::onCommand(std::uint32_t id) {
  const CommandDecision decision = table_.decide(id);
  switch (decision.route) {
    case CommandRoute::Ignore:
      break;
    case CommandRoute::Unknown:
      reportTrayFailure("no menu item has the identifier " + std::to_string(id));
      break;
    case CommandRoute::Item:
      if (decision.handler) callHandler("a menu item handler", decision.handler);
      break;
  }
}

void Win32Tray::onTaskbarCreated() {
  if (icon_.add()) readyGate_->open();
}

// The tray's end: the icon goes, the exit handler runs, and the quit message
// ends the loop once the destruction is over.
void Win32Tray::onDestroy() {
  if (!running_) return;
  icon_.remove();
  callExitHandler();
  quitPosted_ = true;
  PostQuitMessage(0);
}

// The session ends with the process, not with the loop: no quit is posted.
void Win32Tray::onEndSession(bool ending) {
  if (!ending) return;
  icon_.remove();
  callExitHandler();
}

void Win32Tray::callExitHandler() {
  if (onExit_) callHandler("the exit handler", onExit_);
}

}  // namespace hx
