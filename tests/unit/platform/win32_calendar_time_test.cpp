// The local reading on Windows follows the system's time-zone settings, also
// when the C runtime's TZ names another zone.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/calendar_time.h"

namespace hx {
namespace {

long long secondsOf(const SYSTEMTIME& s) {
  return secondsOfReading(CalendarTime{.year = s.wYear, .month = s.wMonth, .day = s.wDay, .hour = s.wHour,
                                       .minute = s.wMinute, .second = s.wSecond});
}

// The system's own offset now, from two of its readings; taken a moment
// apart, so rounded to the quarter hour every zone's offset is a multiple of.
int systemOffsetSeconds() {
  SYSTEMTIME local, utc;
  GetLocalTime(&local);
  GetSystemTime(&utc);
  const long long difference = secondsOf(local) - secondsOf(utc);
  const long long quarter = 15 * 60;
  return static_cast<int>((difference + (difference >= 0 ? quarter / 2 : -quarter / 2)) / quarter * quarter);
}

// What the C runtime's localtime makes of t: it reads TZ.
int cRuntimeOffsetSeconds(std::time_t t) {
  std::tm tm{};
  if (localtime_s(&tm, &t) != 0) return 0;
  const CalendarTime reading{.year = tm.tm_year + 1900, .month = tm.tm_mon + 1, .day = tm.tm_mday,
                             .hour = tm.tm_hour, .minute = tm.tm_min, .second = tm.tm_sec};
  return static_cast<int>(secondsOfReading(reading) - t);
}

class CRuntimeTimeZone {
 public:
  explicit CRuntimeTimeZone(const char* zone) { set(zone); }
  ~CRuntimeTimeZone() { set(""); }

 private:
  static void set(const char* zone) {
    _putenv_s("TZ", zone);
    _tzset();
  }
};

TEST(Win32LocalCalendarTime, IsTheSystemsLocalTimeWhateverTzSays) {
  const int system = systemOffsetSeconds();
  // A zone that differs from the system's, in the form the C runtime reads.
  CRuntimeTimeZone zone(system == -5 * 3600 ? "CST-8" : "EST5");
  const std::time_t now = std::time(nullptr);
  ASSERT_NE(cRuntimeOffsetSeconds(now), system) << "the C runtime must follow TZ here, or this shows nothing";

  SYSTEMTIME before, after;
  GetLocalTime(&before);
  const auto reading = localCalendarTime(currentSecond());
  GetLocalTime(&after);
  ASSERT_TRUE(reading);
  EXPECT_EQ(reading->offsetSeconds, system);
  EXPECT_LE(secondsOf(before), secondsOfReading(*reading));
  EXPECT_LE(secondsOfReading(*reading), secondsOf(after));
}

}  // namespace
}  // namespace hx
