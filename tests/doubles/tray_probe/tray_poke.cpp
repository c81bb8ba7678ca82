// A test-only tool that acts as the shell towards the tray's window, from
// another process: sends or posts it messages, broadcasts "TaskbarCreated",
// drops or looks for its notification-area icon, and describes the window.
//
//   tray_poke send MESSAGE WPARAM LPARAM   prints the procedure's result
//   tray_poke post MESSAGE WPARAM LPARAM [COUNT]   COUNT times in a row, all
//                                  queued before the window's thread runs again
//   tray_poke commands PAUSE_MS COUNT ID...   COUNT menu commands (WM_COMMAND)
//                                  with the IDs in turn, PAUSE_MS apart
//   tray_poke post-each MESSAGE WPARAM LPARAM...    once per LPARAM, in order
//     (a mouse gesture on the icon arrives as one burst of notifications)
//   tray_poke broadcast-taskbar-created
//   tray_poke icon-delete | icon-exists | describe
//   tray_poke tooltips   the text of each tooltip on screen, one a line (UTF-8)
//
// MESSAGE is a number (decimal or 0x...) or "TaskbarCreated". The exit status
// is 0 on success, 1 when the tray window is not found or a call fails.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

constexpr const wchar_t* kTrayClass = L"HexizhouTrayWindow";
constexpr UINT kIconId = 1;

UINT messageNumber(const char* text) {
  if (std::strcmp(text, "TaskbarCreated") == 0) return RegisterWindowMessageW(L"TaskbarCreated");
  return static_cast<UINT>(std::strtoul(text, nullptr, 0));
}

ULONG_PTR number(const char* text) { return static_cast<ULONG_PTR>(std::strtoull(text, nullptr, 0)); }

NOTIFYICONDATAW iconOf(HWND window) {
  NOTIFYICONDATAW d{};
  d.cbSize = sizeof(d);
  d.hWnd = window;
  d.uID = kIconId;
  return d;
}

int describe(HWND window) {
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  const bool topLevel = GetAncestor(window, GA_PARENT) == GetDesktopWindow();
  std::printf("{\"hwnd\": %llu, \"top_level\": %s, \"visible\": %s, \"title_length\": %d}\n",
              static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(window)), topLevel ? "true" : "false",
              IsWindowVisible(window) ? "true" : "false", static_cast<int>(wcslen(title)));
  return 0;
}

// A tooltip window of another process gives its text only through a sent
// WM_GETTEXT (GetWindowTextW would read the empty caption).
BOOL CALLBACK printShownTooltip(HWND window, LPARAM) {
  wchar_t className[64] = {};
  if (!GetClassNameW(window, className, 64) || wcscmp(className, L"tooltips_class32") != 0) return TRUE;
  if (!IsWindowVisible(window)) return TRUE;
  wchar_t text[512] = {};
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &length)) {
    return TRUE;
  }
  char utf8[2048] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8, sizeof utf8 - 1, nullptr, nullptr);
  std::printf("%s\n", utf8);
  return TRUE;
}

// Suspends the thread that owns a window for as long as it lives.
class HeldThread {
 public:
  explicit HeldThread(HWND window)
      : thread_(OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(window, nullptr))) {
    if (thread_ && SuspendThread(thread_) == static_cast<DWORD>(-1)) {
      CloseHandle(thread_);
      thread_ = nullptr;
    }
  }
  ~HeldThread() {
    if (!thread_) return;
    ResumeThread(thread_);
    CloseHandle(thread_);
  }
  HeldThread(const HeldThread&) = delete;
  HeldThread& operator=(const HeldThread&) = delete;
  explicit operator bool() const { return thread_ != nullptr; }

 private:
  HANDLE thread_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string command = argv[1];
  if (command == "tooltips") return EnumWindows(printShownTooltip, 0) ? 0 : 1;
  if (command == "broadcast-taskbar-created") {
    return PostMessageW(HWND_BROADCAST, messageNumber("TaskbarCreated"), 0, 0) ? 0 : 1;
  }
  // Only top-level windows: a message-only window would not count.
  HWND window = FindWindowExW(nullptr, nullptr, kTrayClass, nullptr);
  if (!window || window == HWND_MESSAGE) {
    std::puts("no tray window");
    return 1;
  }
  if ((command == "send" && argc == 5) || (command == "post" && (argc == 5 || argc == 6))) {
    const UINT message = messageNumber(argv[2]);
    const WPARAM wParam = number(argv[3]);
    const LPARAM lParam = static_cast<LPARAM>(number(argv[4]));
    if (command == "post") {
      const unsigned long count = argc == 6 ? std::strtoul(argv[5], nullptr, 0) : 1;
      // The window's thread is held while the burst is posted, so that all of
      // it is queued before the first is handled, however the two are scheduled.
      const HeldThread held(count > 1 ? window : nullptr);
      if (count > 1 && !held) return 1;
      for (unsigned long i = 0; i < count; ++i) {
        if (!PostMessageW(window, message, wParam, lParam)) return 1;
      }
      return 0;
    }
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, 30000, &result)) return 1;
    std::printf("%llu\n", static_cast<unsigned long long>(result));
    return 0;
  }
  if (command == "commands" && argc >= 5) {
    const DWORD pause = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 0));
    const unsigned long count = std::strtoul(argv[3], nullptr, 0);
    const int ids = argc - 4;
    for (unsigned long i = 0; i < count; ++i) {
      if (i > 0) Sleep(pause);
      if (!PostMessageW(window, WM_COMMAND, number(argv[4 + i % ids]), 0)) return 1;
    }
    return 0;
  }
  if (command == "post-each" && argc >= 5) {
    const UINT message = messageNumber(argv[2]);
    const WPARAM wParam = number(argv[3]);
    for (int i = 4; i < argc; ++i) {
      if (!PostMessageW(window, message, wParam, static_cast<LPARAM>(number(argv[i])))) return 1;
    }
    return 0;
  }
  if (command == "icon-delete") {
    NOTIFYICONDATAW d = iconOf(window);
    return Shell_NotifyIconW(NIM_DELETE, &d) ? 0 : 1;
  }
  if (command == "icon-exists") {
    NOTIFYICONDATAW d = iconOf(window);
    std::puts(Shell_NotifyIconW(NIM_MODIFY, &d) ? "yes" : "no");
    return 0;
  }
  if (command == "describe") return describe(window);
  return 2;
}
