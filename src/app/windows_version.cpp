/*
 * Turns GetVersion's packed word into a name: the word is split into major, minor and build, and a
 * lookup names the known versions. Under major 10 the build decides the name through thresholds;
 * anything unmatched gets a numeric name.
 */
#include "app/windows_version.h"

#include <array>

namespace hx {
namespace {

struct Windows10Release {
  std::uint32_t firstBuild;
  std::string_view name;
};

// Highest first: the first threshold a build reaches names it.
constexpr std::array<Windows10Release, 9> kWindows10Releases{{
    {22000, "Windows 11"},
    {19041, "Windows 10 Version 2004 or later"},
    {18362, "Windows 10 Version 1903 or later"},
    {17763, "Windows 10 Version 1809 or later"},
    {17134, "Windows 10 Version 1803 or later"},
    {16299, "Windows 10 Version 1709 or later"},
    {15063, "Windows 10 Version 1703 or later"},
    {14393, "Windows 10 Version 1607 or later"},
    {10586, "Windows 10 Version 1511 or later"},
}};

std::string_view nameKnownVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t build) {
  if (major == 10) {
    for (const auto& release : kWindows10Releases) {
      if (build >= release.firstBuild) return release.name;
    }
    // Major 10 with a build below 10586.
    return "Windows 10 or later";
  }
  if (major == 6) {
    switch (minor) {
      case 3: return "Windows 8.1";
      case 2: return "Windows 8";
      case 1: return "Windows 7";
      case 0: return "Windows Vista";
    }
  }
  if (major == 5) {
    switch (minor) {
      case 2: return "Windows Server 2003";
      case 1: return "Windows XP";
    }
  }
  // Empty means unknown; major 6 minor 4, for example, becomes "Windows 6.4 (Build n)".
  return {};
}

}  // namespace

std::string nameWindowsVersion(std::uint32_t versionWord) {
  // Example: 0x4A65000A gives major 10, minor 0 and build 19045, which first reaches 19041 and so
  // reads Windows 10 Version 2004 or later.
  const std::uint32_t major = versionWord & 0xFF;
  const std::uint32_t minor = (versionWord >> 8) & 0xFF;
  const std::uint32_t build = versionWord >> 16;
  if (auto name = nameKnownVersion(major, minor, build); !name.empty()) return std::string(name);
  return "Windows " + std::to_string(major) + "." + std::to_string(minor) + " (Build " + std::to_string(build) + ")";
}

}  // namespace hx
