// Local time stamps with their UTC offset under various zones, set through
// TZ as the C library reads it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "log/local_time.h"
#include "log/record_format.h"

namespace hx {
namespace {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

std::string stampText(std::time_t t) {
  std::string out;
  appendTimeText(out, localTimeStamp(t));
  return out;
}

TEST(LocalTime, OffsetFollowsTheZone) {
  constexpr std::time_t kMay1st050405Utc = 1714539845;     // 2024-05-01T05:04:05Z
  constexpr std::time_t kDec31st200000Utc = 1704052800;    // 2023-12-31T20:00:00Z
  constexpr std::time_t kJan1st010000Utc = 1704070800;     // 2024-01-01T01:00:00Z
  const struct {
    const char* zone;
    std::time_t t;
    const char* expected;
  } cases[] = {
      {"UTC0", kMay1st050405Utc, "2024-05-01T05:04:05Z"},
      {"CST-8", kMay1st050405Utc, "2024-05-01T13:04:05+08:00"},
      {"Asia/Shanghai", kMay1st050405Utc, "2024-05-01T13:04:05+08:00"},
      {"EST5EDT,M3.2.0,M11.1.0", kMay1st050405Utc, "2024-05-01T01:04:05-04:00"},
      {"EST5EDT,M3.2.0,M11.1.0", kDec31st200000Utc, "2023-12-31T15:00:00-05:00"},
      {"NST3:30", kMay1st050405Utc, "2024-05-01T01:34:05-03:30"},
      {"IST-5:30", kMay1st050405Utc, "2024-05-01T10:34:05+05:30"},
      // The local day, month and year differ from UTC's on either side.
      {"CST-8", kDec31st200000Utc, "2024-01-01T04:00:00+08:00"},
      {"HST10", kJan1st010000Utc, "2023-12-31T15:00:00-10:00"},
  };
  for (const auto& c : cases) {
    ScopedTimeZone zone(c.zone);
    EXPECT_EQ(stampText(c.t), c.expected) << c.zone;
  }
}

TEST(LocalTime, CurrentStampIsNow) {
  ScopedTimeZone zone("UTC0");
  const std::time_t before = std::time(nullptr);
  const LocalTimeStamp stamp = currentLocalTimeStamp();
  const std::time_t after = std::time(nullptr);
  const LocalTimeStamp low = localTimeStamp(before), high = localTimeStamp(after);
  const auto key = [](const LocalTimeStamp& s) {
    return std::tuple(s.year, s.month, s.day, s.hour, s.minute, s.second);
  };
  EXPECT_LE(key(low), key(stamp));
  EXPECT_LE(key(stamp), key(high));
  EXPECT_EQ(stamp.offsetSeconds, 0);
}

}  // namespace
}  // namespace hx
