#pragma once
// What the end-to-end suites look at of a top-level window, as one JSON
// object: hwnd, pid, rect [left, top, right, bottom], client [width,
// height], style, visible, title, bigIcon [width, height] (WM_GETICON with
// ICON_BIG, then GetIconInfo; null when the window has none or, as under
// wine, when the icon belongs to another process), children (class names),
// and ink: how many pixels of the client area, as on screen, differ from its
// top-left one (0 for an empty client area).

#include <windows.h>

#include <string>

namespace hx::probe {

std::string describeWindow(HWND window);

// JSON array of describeWindow for every top-level window of the class.
std::string describeWindowsOfClass(const std::wstring& className);

}  // namespace hx::probe
