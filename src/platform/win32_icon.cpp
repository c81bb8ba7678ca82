#include "platform/win32_icon.h"

#include <windows.h>

#include "platform/icon_file.h"
#include "platform/win32_error.h"

namespace hx {

namespace {
constexpr DWORD kIconFormatVersion = 0x00030000;  // the only format CreateIconFromResourceEx takes
}

Result<UniqueIcon> makeIcon(std::span<const unsigned char> iconFile, IconSize size) {
  const auto image = firstIconImage(iconFile);
  if (!image) return std::unexpected(image.error());
  // The function only reads the bytes; its parameter merely lacks const.
  auto* bits = const_cast<PBYTE>(image->bytes.data());
  HICON icon = CreateIconFromResourceEx(bits, static_cast<DWORD>(image->bytes.size()), TRUE, kIconFormatVersion,
                                        size.width ? size.width : image->width,
                                        size.height ? size.height : image->height, LR_DEFAULTCOLOR);
  if (!icon) return fail("the icon image cannot be made: " + systemError(GetLastError()).message());
  return UniqueIcon(icon);
}

}  // namespace hx
