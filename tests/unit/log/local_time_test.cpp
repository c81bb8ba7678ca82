// Local time stamps with their UTC offset under various zones, set through
// TZ as the C library reads it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "log/local_time.h"
#include "log/record_format.h"
#include "time_zone_cases.h"

namespace hx {
namespace {

// Sets TZ and calls tzset, so the C library's local-time conversion uses the given zone. On
// destruction it puts back the earlier TZ, or unsets it if there was none.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // The value is copied because the pointer returned by getenv may no longer be valid after
    // setenv.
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
    // tzset runs again after restoring TZ, so later tests do not read the test's zone.
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

std::string stampText(std::chrono::sys_seconds t) {
  std::string out;
  appendTimeText(out, localTimeStamp(t));
  return out;
}

TEST(LocalTime, OffsetFollowsTheZone) {
  for (const auto& c : testing::kTimeZoneCases) {
    ScopedTimeZone zone(c.zone);
    EXPECT_EQ(stampText(c.t), c.expected) << c.zone;
  }
}

TEST(LocalTime, CurrentStampIsNow) {
  ScopedTimeZone zone("UTC0");
  const std::chrono::sys_seconds before = currentSecond();
  const LocalTimeStamp stamp = currentLocalTimeStamp();
  const std::chrono::sys_seconds after = currentSecond();
  // The stamp is bounded by the seconds read before and after it. Under UTC0 the calendar fields
  // order the same way as time, so comparing the tuples is enough.
  const LocalTimeStamp low = localTimeStamp(before), high = localTimeStamp(after);
  const auto key = [](const LocalTimeStamp& s) {
    return std::tuple(s.year, s.month, s.day, s.hour, s.minute, s.second);
  };
  EXPECT_LE(key(low), key(stamp));
  EXPECT_LE(key(stamp), key(high));
  // A zero offset, from the zone UTC0.
  EXPECT_EQ(stamp.offsetSeconds, 0);
}

}  // namespace
}  // namespace hx
