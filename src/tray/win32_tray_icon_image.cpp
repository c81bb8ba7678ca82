#include "tray/win32_tray_icon_image.h"

#include <windows.h>

#include "platform/win32_error.h"
#include "browser/icon_file.h"

namespace hx {

namespace {
constexpr DWORD kIconFormatVersion = 0x00030000;  // the only format CreateIconFromResourceEx takes
}

Result<UniqueIcon> makeTrayIconImage(std::span<const unsigned char> iconFile) {
  const int width = GetSystemMetrics(SM_CXSMICON);
  const int height = GetSystemMetrics(SM_CYSMICON);
  auto image = firstIconImage(iconFile);
  if (!image) return std::unexpected(image.error());
  // The function only reads the bytes; its parameter merely lacks const.
  auto* bits = const_cast<PBYTE>(image->bytes.data());
  HICON icon = CreateIconFromResourceEx(bits, static_cast<DWORD>(image->bytes.size()), TRUE, kIconFormatVersion,
                                        width, height, LR_DEFAULTCOLOR);
  if (!icon) return fail("the icon image cannot be made: " + systemError(GetLastError()).message());
  return UniqueIcon(icon);
}

}  // namespace hx
