#pragma once
// The notification-area image made from the bytes of an icon file.

#include <windows.h>

#include <span>

#include "platform/error.h"
#include "platform/win32_handles.h"

namespace hx {

// An icon of the system's small-icon size, scaled from the file's first image
// (PNG or BMP data alike).
Result<UniqueIcon> makeTrayIconImage(std::span<const unsigned char> iconFile);

}  // namespace hx
