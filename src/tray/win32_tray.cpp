// The tray's life on its thread: registration, the tray-ready thread, the
// message loop and the end. The window procedure is in
// win32_tray_messages.cpp.

#include "tray/win32_tray.h"

#include <objbase.h>

#include <exception>
#include <string>
#include <utility>

#include "platform/win32_icon.h"
#include "platform/program_thread.h"
#include "platform/win32_utf.h"
#include "tray/win32_tray_report.h"

namespace hx {

namespace {

HINSTANCE thisModule() { return GetModuleHandleW(nullptr); }

constexpr ThreadSpec kReadyThread{.name = "tray-ready"};

// The tray-ready thread: waits until the icon exists, then runs the ready
// handler in a single-threaded apartment, the browser windows it opens
// needing one.
void startReadyThread(std::shared_ptr<ReadyGate> gate, std::function<void()> onReady) {
  auto started = startThread(kReadyThread, [gate = std::move(gate), onReady = std::move(onReady)] {
    if (!gate->wait()) return;
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com)) reportTrayFailure("COM cannot be initialised on the tray-ready thread", static_cast<DWORD>(com));
    try {
      if (onReady) onReady();
    } catch (const std::exception& e) {
      reportTrayFailure(std::string("the ready handler failed: ") + e.what());
    }
    if (SUCCEEDED(com)) CoUninitialize();
  });
  // Nothing waits for it: its browser window may outlive the tray.
  if (!started) reportTrayFailure("the tray-ready thread cannot be started: " + started.error().message());
}

}  // namespace

Win32Tray::Win32Tray() : taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")) {
  if (!taskbarCreated_) reportTrayFailure("the TaskbarCreated message cannot be registered", GetLastError());
}

Win32Tray::~Win32Tray() {
  if (HWND w = window_.exchange(nullptr)) SetWindowLongPtrW(w, GWLP_USERDATA, 0);
}

void Win32Tray::run(std::function<void()> onReady, std::function<void()> onExit) {
  onExit_ = std::move(onExit);
  readyGate_ = std::make_shared<ReadyGate>();
  startReadyThread(readyGate_, std::move(onReady));

  if (createWindowAndMenu()) {
    running_ = true;
    // At log-on the shell may not be up yet: the icon is added again when it
    // announces its taskbar, and the ready handler waits for that.
    if (icon_.add()) readyGate_->open();
    runMessageLoop();
  }
  readyGate_->cancel();  // no-op once opened
}

bool Win32Tray::createWindowAndMenu() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = thisModule();
  windowClass.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    reportTrayFailure("the tray window class cannot be registered", GetLastError());
    return false;
  }
  // A hidden top-level window, not a message-only one: those never see the
  // broadcasts the tray relies on (TaskbarCreated, the end of the session).
  HWND window = CreateWindowExW(0, kWindowClass, kWindowTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, thisModule(), this);
  if (!window) {
    reportTrayFailure("the tray window cannot be created", GetLastError());
    UnregisterClassW(kWindowClass, thisModule());
    return false;
  }
  ownedWindow_.reset(window);
  icon_.attach(window);
  {
    std::lock_guard lock(menuMutex_);
    menu_.reset(CreatePopupMenu());
    if (!menu_) {
      reportTrayFailure("the tray menu cannot be created", GetLastError());
      ownedWindow_.reset();
      UnregisterClassW(kWindowClass, thisModule());
      return false;
    }
  }
  return true;
}

// Browser windows opened from a handler run loops of their own nested inside
// this one and take every message of the thread; they hand a quit they take
// on by posting it again, so the quit that the tray's destruction posts
// always ends this loop. A quit that arrives while the tray's window still
// exists was not posted by the tray and does not end it.
void Win32Tray::runMessageLoop() {
  MSG message;
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) {
      reportTrayFailure("the tray's message loop cannot take a message", GetLastError());
      return;
    }
    if (got == 0) {
      if (quitPosted_) break;
      reportTrayFailure("ignoring a quit message that the tray did not post");
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (!UnregisterClassW(kWindowClass, thisModule())) {
    reportTrayFailure("the tray window class cannot be unregistered", GetLastError());
  }
}

// The notification area shows the icon at the system's small-icon size.
void Win32Tray::setIcon(std::span<const unsigned char> iconFile) {
  auto image = makeIcon(iconFile, {GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)});
  if (!image) return reportTrayFailure("the icon cannot be set: " + image.error().message());
  icon_.setImage(std::move(*image));
}

void Win32Tray::setTooltip(std::string_view text) { icon_.setTooltip(toWide(text)); }

void Win32Tray::setLeftClickHandler(TrayClickHandler handler) {
  std::lock_guard lock(handlersMutex_);
  left_ = std::move(handler);
}

void Win32Tray::setDoubleClickHandler(TrayClickHandler handler) {
  std::lock_guard lock(handlersMutex_);
  double_ = std::move(handler);
}

void Win32Tray::setRightClickHandler(TrayClickHandler handler) {
  std::lock_guard lock(handlersMutex_);
  right_ = std::move(handler);
}

TrayMenuItem& Win32Tray::addMenuItem(std::string_view title, std::string_view tooltip) {
  std::lock_guard lock(menuMutex_);
  const std::uint32_t id = table_.nextId();
  bool added = false;
  if (!menu_) {
    reportTrayFailure("the menu item cannot be added: the tray has no menu");
  } else if (AppendMenuW(menu_.get(), MF_STRING, id, toWide(title).c_str())) {
    added = true;
  } else {
    reportTrayFailure("the menu item cannot be added", GetLastError());
  }
  return table_.addItem(id, std::string(title), std::string(tooltip), added);
}

void Win32Tray::addSeparator() {
  std::lock_guard lock(menuMutex_);
  const std::uint32_t id = table_.nextId();
  if (!menu_) {
    reportTrayFailure("the separator cannot be added: the tray has no menu");
  } else if (!AppendMenuW(menu_.get(), MF_SEPARATOR, id, nullptr)) {
    reportTrayFailure("the separator cannot be added", GetLastError());
  }
}

void Win32Tray::requestEnd() {
  if (endRequested_.exchange(true)) return;
  HWND window = window_.load();
  if (!window || !PostMessageW(window, WM_CLOSE, 0, 0)) {
    reportTrayFailure("the end of the tray cannot be requested", window ? GetLastError() : 0);
  }
}

Error Win32Tray::showMenu() {
  POINT pointer{};
  if (!GetCursorPos(&pointer)) return Error("the pointer position cannot be read: " + std::to_string(GetLastError()));
  HWND window = window_.load();
  HMENU menu;
  {
    std::lock_guard lock(menuMutex_);
    menu = menu_.get();
  }
  // Without the foreground a click outside the menu would not close it.
  SetForegroundWindow(window);
  if (!TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_BOTTOMALIGN | TPM_LEFTBUTTON, pointer.x, pointer.y, 0, window,
                      nullptr)) {
    return Error("the menu cannot be shown: " + std::to_string(GetLastError()));
  }
  // Lets the menu close properly the next time it is shown (a documented
  // quirk of menus tracked for a notification-area icon).
  PostMessageW(window, WM_NULL, 0, 0);
  return {};
}

Win32Tray& systemTray() {
  static Win32Tray* tray = new Win32Tray();  // never destroyed: the tray-ready thread may outlive main
  return *tray;
}

void runTray(std::function<void()> onReady, std::function<void()> onExit) {
  systemTray().run(std::move(onReady), std::move(onExit));
}

}  // namespace hx
