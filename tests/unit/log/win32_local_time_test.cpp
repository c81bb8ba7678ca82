// Local time stamps through the Windows C runtime, whose struct tm has no
// offset field, with the zone set through TZ as that runtime reads it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "log/local_time.h"
#include "log/record_format.h"
#include "time_zone_cases.h"

namespace hx {
namespace {

TEST(Win32LocalTime, OffsetFollowsTheZone) {
  for (const auto& c : testing::kTimeZoneCases) {
    if (c.posixOnly) continue;
    _putenv_s("TZ", c.zone);
    _tzset();
    std::string text;
    appendTimeText(text, localTimeStamp(c.t));
    EXPECT_EQ(text, c.expected) << c.zone;
  }
  _putenv_s("TZ", "");
  _tzset();
}

}  // namespace
}  // namespace hx
