#pragma once
// What a browser window shows when no WebView2 browser could be started in it.

#include <windows.h>

namespace hx {

// The notice, in Chinese and English: the WebView2 runtime is missing or could
// not start, and where to get it.
extern const wchar_t kRuntimeNotice[];

// Paints the notice over the whole client area of `window` into `dc`.
void paintRuntimeNotice(HWND window, HDC dc);

}  // namespace hx
