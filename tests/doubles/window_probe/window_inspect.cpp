// A test tool that looks at top-level windows from outside, and drives them
// the way the user or the system would. Never shipped.
//
//   window_inspect.exe list [CLASS]      JSON array of the top-level windows of
//                                        CLASS (default "webview")
//   window_inspect.exe resize HWND W H   SetWindowPos: outer size W x H
//   window_inspect.exe move HWND X Y     SetWindowPos: top-left corner at X,Y
//   window_inspect.exe moving HWND       WM_MOVING, as one step of a drag sends it
//   window_inspect.exe activate HWND     another window of this tool becomes
//                                        active, then HWND again
//   window_inspect.exe close HWND        the close box: WM_SYSCOMMAND SC_CLOSE, posted
//   window_inspect.exe sendclose HWND    WM_CLOSE sent (not posted) from this process
// HWND is decimal or 0x-hexadecimal, as "list" prints it.
//
// What "list" gives of each window: window_facts.h.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "window_facts.h"

namespace {

HWND handleArgument(const wchar_t* text) {
  return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(text, nullptr, 0)));
}

int list(const std::wstring& className) {
  std::printf("%s\n", hx::probe::describeWindowsOfClass(className).c_str());
  return 0;
}

// Activation moves away to a window of this tool and back, as a user
// switching between programs does.
int activate(HWND window) {
  HWND other = CreateWindowExW(0, L"STATIC", L"window_inspect", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  SetForegroundWindow(other);
  SetActiveWindow(other);
  Sleep(200);
  const BOOL back = SetForegroundWindow(window);
  Sleep(200);
  DestroyWindow(other);
  return back ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring command = argc > 1 ? argv[1] : L"list";
  if (command == L"list") return list(argc > 2 ? argv[2] : L"webview");
  if (argc < 3) return 64;
  const HWND window = handleArgument(argv[2]);
  const UINT quietly = SWP_NOZORDER | SWP_NOACTIVATE;
  if (command == L"resize" && argc == 5)
    return SetWindowPos(window, nullptr, 0, 0, _wtoi(argv[3]), _wtoi(argv[4]), quietly | SWP_NOMOVE) ? 0 : 1;
  if (command == L"move" && argc == 5)
    return SetWindowPos(window, nullptr, _wtoi(argv[3]), _wtoi(argv[4]), 0, 0, quietly | SWP_NOSIZE) ? 0 : 1;
  if (command == L"moving") {
    RECT rect{};
    GetWindowRect(window, &rect);
    SendMessageW(window, WM_MOVING, WMSZ_TOPLEFT, reinterpret_cast<LPARAM>(&rect));
    return 0;
  }
  if (command == L"activate") return activate(window);
  if (command == L"close") return PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0) ? 0 : 1;
  if (command == L"sendclose") return SendMessageW(window, WM_CLOSE, 0, 0) == 0 ? 0 : 1;
  return 64;
}
