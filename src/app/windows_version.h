#pragma once
// Names a Windows version from the word that GetVersion returns. Free of
// platform calls so the whole table is tested anywhere.

#include <cstdint>
#include <string>
#include <string_view>

namespace hx {

// The name whose appearance runs the WebView2 runtime installer.
inline constexpr std::string_view kBootstrapVersionName = "Windows 7";

// Low byte: major; next byte: minor; high half: build.
std::string nameWindowsVersion(std::uint32_t versionWord);

}  // namespace hx
