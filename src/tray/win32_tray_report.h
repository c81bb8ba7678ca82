#pragma once
// The tray facility reports its own failures as one line each on standard
// error, never in the application log.

#include <cstdint>
#include <string_view>

namespace hx {

void reportTrayFailure(std::string_view what);
// With the system's text for a Win32 error code.
void reportTrayFailure(std::string_view what, std::uint32_t systemErrorCode);

}  // namespace hx
