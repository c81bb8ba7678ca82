#pragma once
// The product icon file (hexizhou.ico), compiled in at build time: one
// 256 x 256 32-bit PNG image behind a 22-byte icon header. The tray and every
// browser window make their icons from it.

#include <span>

namespace hx {

extern const std::span<const unsigned char> iconBytes;

}  // namespace hx
