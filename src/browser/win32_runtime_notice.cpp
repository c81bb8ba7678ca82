/*
 * Paints a fixed text notice into a browser window that has no working embedded browser. The
 * client area is filled with the system window colour, then the two-language notice is
 * word-wrapped inside a 24-pixel margin in an enlarged message font. The font is made anew on each
 * paint and released when painting ends.
 */
#include "browser/win32_runtime_notice.h"

#include <objbase.h>

#include "platform/win32_handles.h"

namespace hx {

const wchar_t kRuntimeNotice[] =
    L"无法显示网页：Microsoft Edge WebView2 运行时没有安装，或者无法启动。\n"
    L"请从微软的 WebView2 下载页面下载并安装“常青版”(Evergreen) 运行时，然后重新打开本窗口：\n"
    L"https://developer.microsoft.com/microsoft-edge/webview2/\n"
    L"\n"
    L"This page cannot be shown: the Microsoft Edge WebView2 Runtime is missing or could not start.\n"
    L"Please download and install the Evergreen WebView2 Runtime from Microsoft's WebView2 download page, "
    L"then open this window again:\n"
    L"https://developer.microsoft.com/microsoft-edge/webview2/";

namespace {

constexpr int kMargin = 24;

// The system's message font, a little larger: the notice is the only thing
// in an otherwise empty window.
UniqueFont noticeFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // On failure an empty font comes back, and painting falls back to the stock GUI font.
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return {};
  // The height grows by half and keeps its sign, so -12 becomes -18.
  metrics.lfMessageFont.lfHeight = metrics.lfMessageFont.lfHeight * 3 / 2;
  return UniqueFont(CreateFontIndirectW(&metrics.lfMessageFont));
}

}  // namespace

void paintRuntimeNotice(HWND window, HDC dc) {
  RECT area{};
  GetClientRect(window, &area);
  // The window class has no background brush of its own.
  FillRect(dc, &area, GetSysColorBrush(COLOR_WINDOW));

  const UniqueFont font = noticeFont();
  const HGDIOBJ previousFont = SelectObject(dc, font ? font.get() : GetStockObject(DEFAULT_GUI_FONT));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkMode(dc, TRANSPARENT);
  InflateRect(&area, -kMargin, -kMargin);
  DrawTextW(dc, kRuntimeNotice, -1, &area, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
  // Deselects the made font before it is destroyed at the end of the function; the order matters
  // because a font cannot be deleted while it is still selected into the DC.
  SelectObject(dc, previousFont);
}

}  // namespace hx
