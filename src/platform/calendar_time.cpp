#include "platform/calendar_time.h"

#include <chrono>

namespace hx {

namespace {

CalendarTime fromTm(const std::tm& tm) {
  return CalendarTime{
      .year = tm.tm_year + 1900,
      .month = tm.tm_mon + 1,
      .day = tm.tm_mday,
      .hour = tm.tm_hour,
      .minute = tm.tm_min,
      .second = tm.tm_sec,
      .offsetSeconds = 0,
      .weekday = tm.tm_wday,
  };
}

// Seconds since 1970-01-01T00:00:00 of a calendar reading taken as if it were UTC.
long long secondsOfReading(const CalendarTime& reading) {
  using namespace std::chrono;
  const year_month_day date{year{reading.year}, month{static_cast<unsigned>(reading.month)},
                            day{static_cast<unsigned>(reading.day)}};
  const long long days = sys_days{date}.time_since_epoch().count();
  return days * 86400 + reading.hour * 3600 + reading.minute * 60 + reading.second;
}

enum class Zone { local, utc };

// The thread-safe localtime or gmtime of the platform's C library.
std::optional<CalendarTime> readingOf(std::time_t t, Zone zone) {
  std::tm tm{};
#ifdef _WIN32
  const bool read = (zone == Zone::local ? localtime_s(&tm, &t) : gmtime_s(&tm, &t)) == 0;
#else
  const bool read = (zone == Zone::local ? localtime_r(&t, &tm) : gmtime_r(&t, &tm)) != nullptr;
#endif
  if (!read) return std::nullopt;
  return fromTm(tm);
}

}  // namespace

std::optional<CalendarTime> localCalendarTime(std::time_t t) {
  auto local = readingOf(t, Zone::local);
  // The local reading taken as if it were UTC, minus the true UTC seconds:
  // the zone's offset at t, found without tm_gmtoff, which the Windows C
  // runtime lacks.
  if (local) local->offsetSeconds = static_cast<int>(secondsOfReading(*local) - static_cast<long long>(t));
  return local;
}

std::optional<CalendarTime> utcCalendarTime(std::time_t t) { return readingOf(t, Zone::utc); }

}  // namespace hx
