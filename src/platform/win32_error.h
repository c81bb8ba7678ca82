#pragma once
// Win32 error codes as error values carrying the system's own text.

#include <cstdint>

#include "platform/error.h"

namespace hx {

Error systemError(std::uint32_t code);

}  // namespace hx
