// A test-only program that runs the real tray facility with the program's
// real tray handlers, with a journal in place of the browser windows and the
// log file, so that tests can drive it from outside as the shell would and
// read back what happened and in which order.
//
//   tray_probe.exe JOURNAL [--log-clicks] [--no-right-handler] [--quit-twice]
//                          [--keep-menu] [--tooltip TEXT]
//
// --log-clicks journals clicks instead of showing the menu; --quit-twice adds
// item 7, which quits twice in a row; a shown menu is closed again at once
// unless --keep-menu.
//
// Journal lines: "ready", "nav <address>", "close main web view",
// "log <message>" for every log record, "click left|double|right" with
// --log-clicks, "menu shown", "menu at <left> <top> <right> <bottom> pointer
// <x> <y>", "menu entry <position> at <left> <top> <right> <bottom>",
// "tray got WM_CLOSE", "exit: icon present yes|no", "run returned",
// "class registered yes|no". The exit status is 0 after a normal end.

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "icon_bytes.h"
#include "log/logger.h"
#include "tray/tray_handlers.h"
#include "tray/win32_tray.h"

namespace {

class Journal {
 public:
  bool open(const char* path) {
    file_ = std::fopen(path, "ab");
    return file_ != nullptr;
  }
  void line(std::string_view text) {
    std::lock_guard lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
  }

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
};

Journal journal;

// Log records land in the journal as "log <message>".
class JournalWriter final : public hx::Writer {
 public:
  hx::WriteResult Write(std::string_view record) override {
    const auto at = record.find(" msg=");
    std::string_view message = at == std::string_view::npos ? record : record.substr(at + 5);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.remove_suffix(1);
    journal.line("log " + std::string(message));
    return {record.size(), {}};
  }
};

struct Options {
  bool logClicks = false;
  bool noRightHandler = false;
  bool quitTwice = false;
  bool keepMenu = false;
  bool hasTooltip = false;
  std::string tooltip;
};

Options options;

bool iconPresent(HWND window) {
  NOTIFYICONDATAW query{};
  query.cbSize = sizeof(query);
  query.hWnd = window;
  query.uID = hx::Win32Tray::kIconId;
  return window && Shell_NotifyIconW(NIM_MODIFY, &query);
}

// Watches the tray window's messages on the tray's thread without touching
// the facility: the menu's appearance and place, and posted close requests.
LRESULT CALLBACK watchSent(int code, WPARAM wParam, LPARAM lParam) {
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && sent->hwnd == hx::systemTray().window()) {
    static bool placed = false;  // the place is journaled once per menu
    static HMENU shownMenu = nullptr;
    if (sent->message == WM_INITMENUPOPUP) {
      journal.line("menu shown");
      shownMenu = reinterpret_cast<HMENU>(sent->wParam);
      placed = false;
    }
    if (sent->message == WM_ENTERIDLE && sent->wParam == MSGF_MENU && !placed) {
      placed = true;
      RECT menu{};
      POINT pointer{};
      GetWindowRect(reinterpret_cast<HWND>(sent->lParam), &menu);
      GetCursorPos(&pointer);
      journal.line("menu at " + std::to_string(menu.left) + " " + std::to_string(menu.top) + " " +
                   std::to_string(menu.right) + " " + std::to_string(menu.bottom) + " pointer " +
                   std::to_string(pointer.x) + " " + std::to_string(pointer.y));
      for (int i = 0; i < GetMenuItemCount(shownMenu); ++i) {
        RECT item{};
        // With no window given, the rectangle is that of the shown pop-up.
        GetMenuItemRect(nullptr, shownMenu, static_cast<UINT>(i), &item);
        journal.line("menu entry " + std::to_string(i) + " at " + std::to_string(item.left) + " " +
                     std::to_string(item.top) + " " + std::to_string(item.right) + " " + std::to_string(item.bottom));
      }
      if (!options.keepMenu) EndMenu();
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK watchPosted(int code, WPARAM wParam, LPARAM lParam) {
  const auto* posted = reinterpret_cast<const MSG*>(lParam);
  if (code == HC_ACTION && wParam == PM_REMOVE && posted->message == WM_CLOSE &&
      posted->hwnd == hx::systemTray().window()) {
    journal.line("tray got WM_CLOSE");
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void onProbeReady() {
  auto& tray = hx::systemTray();
  hx::onAppReady();
  if (options.logClicks) {
    tray.setLeftClickHandler([](hx::TrayMenu*) { journal.line("click left"); });
    tray.setDoubleClickHandler([](hx::TrayMenu*) { journal.line("click double"); });
    tray.setRightClickHandler([](hx::TrayMenu*) { journal.line("click right"); });
  }
  if (options.noRightHandler) tray.setRightClickHandler(nullptr);
  if (options.hasTooltip) tray.setTooltip(options.tooltip);
  if (options.quitTwice) {
    // Item 7: a second end request before the first has taken effect.
    tray.addMenuItem("quit twice", "").setClickHandler([] {
      hx::onMenuQuit();
      hx::onMenuQuit();
    });
  }
  journal.line("ready");
}

void onProbeExit() {
  journal.line(std::string("exit: icon present ") + (iconPresent(hx::systemTray().window()) ? "yes" : "no"));
  hx::onAppExit();
}

bool parse(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--log-clicks") options.logClicks = true;
    else if (arg == "--no-right-handler") options.noRightHandler = true;
    else if (arg == "--quit-twice") options.quitTwice = true;
    else if (arg == "--keep-menu") options.keepMenu = true;
    else if (arg == "--tooltip" && i + 1 < argc) options.hasTooltip = true, options.tooltip = argv[++i];
    else return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !journal.open(argv[1]) || !parse(argc, argv)) {
    std::fputs("usage: tray_probe JOURNAL [--log-clicks] [--no-right-handler] [--quit-twice] [--keep-menu] [--tooltip TEXT]\n", stderr);
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  static JournalWriter journalWriter;
  hx::appLog.SetOutput(&journalWriter);

  hx::setTrayContext({
      .tray = &hx::systemTray(),
      .iconFile = hx::iconBytes,
      .pages = {"https://probe.example", "https://probe.example/register/index.html",
                "https://probe.example/customer/index.html"},
      .doGlobalNav = [](const std::string& address) { journal.line("nav " + address); },
      .closeMainWebView = [] { journal.line("close main web view"); },
  });

  SetWindowsHookExW(WH_CALLWNDPROC, watchSent, nullptr, GetCurrentThreadId());
  SetWindowsHookExW(WH_GETMESSAGE, watchPosted, nullptr, GetCurrentThreadId());

  hx::runTray(onProbeReady, onProbeExit);
  journal.line("run returned");

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  const bool registered = GetClassInfoExW(GetModuleHandleW(nullptr), hx::Win32Tray::kWindowClass, &windowClass);
  journal.line(std::string("class registered ") + (registered ? "yes" : "no"));
  return 0;
}
