#include "browser/win32_window_icon.h"

#include "browser/icon_file.h"
#include "icon_bytes.h"
#include "log/logger.h"
#include "platform/win32_error.h"

namespace hx {

SendMessageWFunction user32SendMessageW = nullptr;
LoadImageWFunction user32LoadImageW = nullptr;

namespace {

// The icon-making functions expect this version of the icon resource format.
constexpr DWORD kIconFormatVersion = 0x00030000;

template <class Function>
Error lookUp(HMODULE user32, const char* name, Function& into) {
  const FARPROC address = GetProcAddress(user32, name);
  if (!address) return Error(std::string("GetProcAddress ") + name + ": " + systemError(GetLastError()).message());
  into = reinterpret_cast<Function>(reinterpret_cast<void*>(address));
  return {};
}

UniqueIcon makeIcon(std::span<const unsigned char> iconFile) {
  const auto image = firstIconImage(iconFile);
  if (!image) return {};
  // The function reads the bytes only; its parameter merely lacks const.
  auto* bits = const_cast<PBYTE>(image->bytes.data());
  return UniqueIcon(CreateIconFromResourceEx(bits, static_cast<DWORD>(image->bytes.size()), TRUE, kIconFormatVersion,
                                             image->width, image->height, LR_DEFAULTCOLOR));
}

}  // namespace

Error lookUpUser32Functions() {
  // Never freed: the addresses are used for the life of the process.
  const HMODULE user32 = LoadLibraryW(L"user32.dll");
  if (!user32) return Error("LoadLibrary user32.dll: " + systemError(GetLastError()).message());
  if (Error e = lookUp(user32, "SendMessageW", user32SendMessageW)) return e;
  return lookUp(user32, "LoadImageW", user32LoadImageW);
}

HANDLE LoadImageEmbed(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT flags) {
  return user32LoadImageW(instance, name, type, width, height, flags);
}

UniqueIcon setWindowIconFrom(HWND window, std::span<const unsigned char> iconFile) {
  UniqueIcon icon = makeIcon(iconFile);
  if (!icon) appLog.Info("Failed to load icon");
  user32SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon.get()));
  return icon;
}

UniqueIcon SetWindowIconEmbed(HWND window) { return setWindowIconFrom(window, iconBytes); }

}  // namespace hx
