#pragma once
// Icons made from the bytes of an icon file (.ico) held in memory: the tray's
// and every browser window's, from the one compiled-in product icon.

#include <span>

#include "platform/error.h"
#include "platform/win32_handles.h"

namespace hx {

// A width or height of 0 takes that of the file's image, as its directory gives it.
struct IconSize {
  int width = 0;
  int height = 0;
};

// An icon made from the file's first image (PNG or BMP data alike) at `size`.
// The error says whether the file held no usable image or the system could
// not make the icon.
[[nodiscard]] Result<UniqueIcon> makeIcon(std::span<const unsigned char> iconFile, IconSize size = {});

}  // namespace hx
