// The yardstick of the start-up and memory benchmarks: the least a Win32
// program does to show one window, of the size and with the title that the
// program's browser window has (its surface and its CJK caption font cost
// memory in any program that shows them). It creates the window, shows it
// and exits;
// with the argument "stay" it keeps serving messages until it is killed, so
// its resident memory can be read.

#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"minimal";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, L"minimal", L"\u79be\u6eaa\u821f", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 1024, 768, nullptr, nullptr, wc.hInstance, nullptr);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  if (argc > 1 && std::strcmp(argv[1], "stay") == 0) {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  }
  DestroyWindow(window);
  return 0;
}
