#pragma once
// The product icon on browser windows, and the two user32 functions that the
// program looks up for itself before main runs.

#include <windows.h>

#include <span>

#include "platform/error.h"
#include "platform/win32_handles.h"

namespace hx {

using SendMessageWFunction = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
using LoadImageWFunction = HANDLE(WINAPI*)(HINSTANCE, LPCWSTR, UINT, int, int, UINT);

// Set once by lookUpUser32Functions, read-only afterwards.
extern SendMessageWFunction user32SendMessageW;
extern LoadImageWFunction user32LoadImageW;

// Loads user32.dll from the system folder (kept for the life of the process)
// and looks up "SendMessageW", then "LoadImageW". The error names what was missing.
[[nodiscard]] Error lookUpUser32Functions();

// LoadImageW as looked up; null when it fails.
HANDLE LoadImageEmbed(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT flags);

// Gives `window` the product icon as its large icon (WM_SETICON, ICON_BIG,
// through the looked-up SendMessageW). When no icon can be made the info
// record "Failed to load icon" is written and a null icon is sent. The window
// uses the icon until it is gone, so the caller keeps the result that long.
[[nodiscard]] UniqueIcon SetWindowIconEmbed(HWND window);

// The same from any icon file's bytes.
[[nodiscard]] UniqueIcon setWindowIconFrom(HWND window, std::span<const unsigned char> iconFile);

}  // namespace hx
