/*
 * Resolves SendMessageW and LoadImageW from the system user32.dll into process-wide pointers, then
 * uses them to load images and to set a window's large icon from icon-file bytes.
 * lookUpUser32Functions must have succeeded before any other function here is called, because they
 * call through those pointers without checking them.
 */
#include "browser/win32_window_icon.h"

#include <utility>

#include "icon_bytes.h"
#include "log/logger.h"
#include "platform/win32_error.h"
#include "platform/win32_icon.h"
#include "platform/win32_system_library.h"

namespace hx {

SendMessageWFunction user32SendMessageW = nullptr;
LoadImageWFunction user32LoadImageW = nullptr;

namespace {

template <class Function>
Error lookUp(HMODULE user32, const char* name, Function& into) {
  const FARPROC address = GetProcAddress(user32, name);
  if (!address) return Error(std::string("GetProcAddress ") + name + ": " + systemError(GetLastError()).message());
  // Goes through void* to turn the generic FARPROC into the typed function pointer.
  into = reinterpret_cast<Function>(reinterpret_cast<void*>(address));
  return {};
}

}  // namespace

Error lookUpUser32Functions() {
  // Never freed: the addresses are used for the life of the process.
  const Result<HMODULE> user32 = loadSystemLibrary(L"user32.dll");
  if (!user32) return Error("LoadLibrary user32.dll: " + user32.error().message());
  // Stops at the first failure, so a missing SendMessageW leaves LoadImageW not looked up.
  if (Error e = lookUp(*user32, "SendMessageW", user32SendMessageW)) return e;
  return lookUp(*user32, "LoadImageW", user32LoadImageW);
}

HANDLE LoadImageEmbed(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT flags) {
  return user32LoadImageW(instance, name, type, width, height, flags);
}

UniqueIcon setWindowIconFrom(HWND window, std::span<const unsigned char> iconFile) {
  // At the size of the file's image: 256 x 256 for the product icon.
  auto made = makeIcon(iconFile);
  // A failed makeIcon gives a null icon rather than an error, and the message below is sent either
  // way.
  UniqueIcon icon = made ? std::move(*made) : UniqueIcon();
  if (!icon) appLog.Info("Failed to load icon");
  user32SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon.get()));
  return icon;
}

UniqueIcon SetWindowIconEmbed(HWND window) { return setWindowIconFrom(window, iconBytes); }

}  // namespace hx
