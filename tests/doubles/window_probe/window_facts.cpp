/*
 * Builds, by hand, the JSON text that describes a window. describeWindow gathers the window's
 * rectangles, process, style, visibility, title, big-icon size, child class names and
 * painted-pixel count into one object. describeWindowsOfClass enumerates the top-level windows
 * whose class matches exactly and joins their descriptions into an array. Strings pass through
 * jsonText for UTF-8 conversion and escaping, while numbers are formatted with snprintf or
 * std::to_string.
 */
#include "window_facts.h"

#include <cstdio>
#include <vector>

#include "platform/win32_utf.h"

namespace hx::probe {

namespace {

std::string jsonText(const std::wstring& text) {
  std::string out = "\"";
  for (const char c : hx::toUtf8(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::wstring classOf(HWND window) {
  wchar_t name[256] = {};
  // Class names longer than 255 characters are cut, and a failed call leaves the zeroed buffer,
  // which gives an empty string.
  GetClassNameW(window, name, 256);
  return name;
}

std::wstring titleOf(HWND window) {
  std::wstring title(GetWindowTextLengthW(window) + 1, L'\0');
  // Shrunk to the count that GetWindowTextW actually copied, which drops the terminator slot.
  title.resize(GetWindowTextW(window, title.data(), static_cast<int>(title.size())));
  return title;
}

std::string bigIconSize(HWND window) {
  DWORD_PTR icon = 0;
  // A failure, a timeout or a missing icon gives the JSON literal null; the 5-second abort keeps a
  // hung window from stalling the probe.
  if (!SendMessageTimeoutW(window, WM_GETICON, ICON_BIG, 0, SMTO_ABORTIFHUNG, 5000, &icon) || !icon) return "null";
  ICONINFO info{};
  if (!GetIconInfo(reinterpret_cast<HICON>(icon), &info)) return "null";
  BITMAP bitmap{};
  GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  // A 32x32 mask-only icon, for example, has a 32x64 mask bitmap, which gives a height of 32.
  const int height = info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2;  // a mask-only icon stacks two masks
  // GetIconInfo returns bitmaps that the caller must delete.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return "[" + std::to_string(bitmap.bmWidth) + ", " + std::to_string(height) + "]";
}

// Pixels of the client area, as on screen, that differ from its first one.
long inkPixels(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  // The client rectangle starts at 0,0, so right and bottom are the width and height.
  const int width = client.right;
  const int height = client.bottom;
  if (width <= 0 || height <= 0) return 0;
  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, so pixels[0] is the top-left pixel.
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  // GdiFlush after the copy makes sure the blit has finished before bits is read.
  BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
  GdiFlush();
  const auto* pixels = static_cast<const DWORD*>(bits);
  long differing = 0;
  for (long i = 0; i < static_cast<long>(width) * height; ++i)
    differing += (pixels[i] & 0xFFFFFF) != (pixels[0] & 0xFFFFFF);
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  return differing;
}

BOOL CALLBACK collectChild(HWND child, LPARAM into) {
  reinterpret_cast<std::vector<std::wstring>*>(into)->push_back(classOf(child));
  return TRUE;
}

}  // namespace

std::string describeWindow(HWND window) {
  RECT rect{};
  RECT client{};
  GetWindowRect(window, &rect);
  GetClientRect(window, &client);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  std::vector<std::wstring> children;
  EnumChildWindows(window, collectChild, reinterpret_cast<LPARAM>(&children));
  std::string childList;
  // Names are joined with commas; jsonText has already quoted and escaped each one.
  for (const auto& name : children) childList += (childList.empty() ? "" : ", ") + jsonText(name);

  // head holds only numbers and two literals, well under 512 bytes; the title and other strings
  // are appended afterwards, so their length has no limit.
  char head[512];
  std::snprintf(head, sizeof head,
                "{\"hwnd\": %llu, \"pid\": %lu, \"rect\": [%ld, %ld, %ld, %ld], \"client\": [%ld, %ld], "
                "\"style\": %lu, \"visible\": %s, ",
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)), pid, rect.left, rect.top,
                rect.right, rect.bottom, client.right, client.bottom,
                static_cast<unsigned long>(GetWindowLongW(window, GWL_STYLE)),
                IsWindowVisible(window) ? "true" : "false");
  return std::string(head) + "\"title\": " + jsonText(titleOf(window)) + ", \"bigIcon\": " + bigIconSize(window) +
         ", \"children\": [" + childList + "], \"ink\": " + std::to_string(inkPixels(window)) + "}";
}

namespace {

struct Search {
  std::wstring className;
  std::vector<HWND> found;
};

BOOL CALLBACK collectTopLevel(HWND window, LPARAM into) {
  auto* search = reinterpret_cast<Search*>(into);
  // Matches the whole class name exactly, case-sensitively.
  if (classOf(window) == search->className) search->found.push_back(window);
  return TRUE;
}

}  // namespace

std::string describeWindowsOfClass(const std::wstring& className) {
  Search search{className, {}};
  EnumWindows(collectTopLevel, reinterpret_cast<LPARAM>(&search));
  std::string out = "[";
  // out.size() > 1 means a window is already in the array, so every later entry is preceded by a
  // comma and a newline.
  for (HWND window : search.found) out += (out.size() > 1 ? ",\n " : "") + describeWindow(window);
  return out + "]";
}

}  // namespace hx::probe
