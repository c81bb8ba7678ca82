/*
 * Checks nameWindowsVersion against a packed version word, with the major version in the low byte,
 * the minor in the next byte and the build in the upper sixteen bits. A parameterised table pins
 * each named row at both ends of its build range, shows that the minor version of 10 is ignored,
 * and covers the generic "Windows M.m (Build B)" fallback. A separate test ties
 * kBootstrapVersionName to the Windows 7 word alone.
 */
#include "app/windows_version.h"

#include <gtest/gtest.h>

namespace hx {
namespace {

// Packs the word the way nameWindowsVersion expects it: word(6, 1, 7601) = 6 + (1 << 8) + (7601 <<
// 16) = 498139398. Nothing is masked, so a major or minor above 255 or a build above 65535 would
// spill into the next field; every case stays within those limits.
constexpr std::uint32_t word(std::uint32_t major, std::uint32_t minor, std::uint32_t build) {
  return major | (minor << 8) | (build << 16);
}

// One row of the table: the three version parts and the exact name expected for them.
struct Case {
  std::uint32_t major, minor, build;
  const char* name;
};

class WindowsVersionNaming : public testing::TestWithParam<Case> {};

// On failure the message prints the version as major.minor plus the build, since the packed word
// is unreadable.
TEST_P(WindowsVersionNaming, NamesTheVersionWord) {
  const Case& c = GetParam();
  EXPECT_EQ(nameWindowsVersion(word(c.major, c.minor, c.build)), c.name)
      << c.major << "." << c.minor << " build " << c.build;
}

// Every row of the table, both ends of every build range, and the fallbacks.
INSTANTIATE_TEST_SUITE_P(Table, WindowsVersionNaming, testing::Values(
    Case{10, 0, 65535, "Windows 11"},
    Case{10, 0, 22000, "Windows 11"},
    Case{10, 0, 21999, "Windows 10 Version 2004 or later"},
    Case{10, 0, 19041, "Windows 10 Version 2004 or later"},
    Case{10, 0, 19040, "Windows 10 Version 1903 or later"},
    Case{10, 0, 18362, "Windows 10 Version 1903 or later"},
    Case{10, 0, 18361, "Windows 10 Version 1809 or later"},
    Case{10, 0, 17763, "Windows 10 Version 1809 or later"},
    Case{10, 0, 17762, "Windows 10 Version 1803 or later"},
    Case{10, 0, 17134, "Windows 10 Version 1803 or later"},
    Case{10, 0, 17133, "Windows 10 Version 1709 or later"},
    Case{10, 0, 16299, "Windows 10 Version 1709 or later"},
    Case{10, 0, 16298, "Windows 10 Version 1703 or later"},
    Case{10, 0, 15063, "Windows 10 Version 1703 or later"},
    Case{10, 0, 15062, "Windows 10 Version 1607 or later"},
    Case{10, 0, 14393, "Windows 10 Version 1607 or later"},
    Case{10, 0, 14392, "Windows 10 Version 1511 or later"},
    Case{10, 0, 10586, "Windows 10 Version 1511 or later"},
    Case{10, 0, 10585, "Windows 10 or later"},
    Case{10, 0, 10240, "Windows 10 or later"},
    Case{10, 0, 0, "Windows 10 or later"},
    // The minor version of 10 is never looked at.
    Case{10, 7, 22000, "Windows 11"},
    Case{10, 255, 10240, "Windows 10 or later"},
    Case{6, 3, 9600, "Windows 8.1"},
    Case{6, 2, 9200, "Windows 8"},
    Case{6, 1, 7601, "Windows 7"},
    Case{6, 1, 0, "Windows 7"},
    Case{6, 1, 65535, "Windows 7"},
    Case{6, 0, 6002, "Windows Vista"},
    Case{5, 2, 3790, "Windows Server 2003"},
    Case{5, 1, 2600, "Windows XP"},
    Case{6, 4, 9841, "Windows 6.4 (Build 9841)"},
    Case{5, 0, 2195, "Windows 5.0 (Build 2195)"},
    Case{5, 3, 1, "Windows 5.3 (Build 1)"},
    Case{11, 0, 26000, "Windows 11.0 (Build 26000)"},
    Case{4, 0, 1381, "Windows 4.0 (Build 1381)"},
    Case{255, 255, 65535, "Windows 255.255 (Build 65535)"},
    Case{0, 0, 0, "Windows 0.0 (Build 0)"}));

// The fallback name for 7.1 build 7601 is "Windows 7.1 (Build 7601)", which begins with the same
// nine characters as the bootstrap name. The length check together with the inequality shows that
// only the whole string counts, not a prefix.
TEST(WindowsVersionNaming, OnlyTheExactWindows7NameRunsTheInstaller) {
  EXPECT_EQ(nameWindowsVersion(word(6, 1, 7601)), kBootstrapVersionName);
  EXPECT_EQ(kBootstrapVersionName.size(), 9u);
  EXPECT_NE(nameWindowsVersion(word(6, 2, 9200)), kBootstrapVersionName);
  EXPECT_NE(nameWindowsVersion(word(7, 1, 7601)), kBootstrapVersionName);
}

}  // namespace
}  // namespace hx
