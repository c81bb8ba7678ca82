// Local time stamps through the Windows C runtime, whose struct tm has no
// offset field, with the zone set through TZ as that runtime reads it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "log/local_time.h"
#include "log/record_format.h"

namespace hx {
namespace {

TEST(Win32LocalTime, OffsetFollowsTheZone) {
  constexpr std::time_t kMay1st050405Utc = 1714539845;   // 2024-05-01T05:04:05Z
  constexpr std::time_t kDec31st200000Utc = 1704052800;  // 2023-12-31T20:00:00Z
  const struct {
    const char* zone;
    std::time_t t;
    const char* expected;
  } cases[] = {
      {"UTC0", kMay1st050405Utc, "2024-05-01T05:04:05Z"},
      {"CST-8", kMay1st050405Utc, "2024-05-01T13:04:05+08:00"},
      {"CST-8", kDec31st200000Utc, "2024-01-01T04:00:00+08:00"},
      {"EST5", kMay1st050405Utc, "2024-05-01T00:04:05-05:00"},
      {"IST-5:30", kMay1st050405Utc, "2024-05-01T10:34:05+05:30"},
  };
  for (const auto& c : cases) {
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
