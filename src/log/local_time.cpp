#include "log/local_time.h"

namespace hx {

namespace {

// Seconds since 1970-01-01T00:00:00 of a calendar reading taken as if it were UTC.
long long secondsOfReading(const std::tm& tm) {
  using namespace std::chrono;
  const year_month_day date{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                            day{static_cast<unsigned>(tm.tm_mday)}};
  const long long days = sys_days{date}.time_since_epoch().count();
  return days * 86400 + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

}  // namespace

std::optional<std::tm> localCalendarTime(std::time_t t) {
  std::tm tm{};
#ifdef _WIN32
  if (localtime_s(&tm, &t) != 0) return std::nullopt;
#else
  if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
#endif
  return tm;
}

std::optional<std::tm> utcCalendarTime(std::time_t t) {
  std::tm tm{};
#ifdef _WIN32
  if (gmtime_s(&tm, &t) != 0) return std::nullopt;
#else
  if (gmtime_r(&t, &tm) == nullptr) return std::nullopt;
#endif
  return tm;
}

LocalTimeStamp localTimeStamp(std::time_t t) {
  const auto local = localCalendarTime(t);
  // Without a local reading (a time the C library cannot convert) the stamp
  // falls back to UTC, which is still a true statement of the time.
  const auto shown = local ? local : utcCalendarTime(t);
  if (!shown) return {};
  return LocalTimeStamp{
      .year = shown->tm_year + 1900,
      .month = shown->tm_mon + 1,
      .day = shown->tm_mday,
      .hour = shown->tm_hour,
      .minute = shown->tm_min,
      .second = shown->tm_sec,
      // The local reading taken as if it were UTC, minus the true UTC
      // seconds: the zone's offset at t, found without tm_gmtoff, which the
      // Windows C runtime lacks.
      .offsetSeconds = local ? static_cast<int>(secondsOfReading(*local) - static_cast<long long>(t)) : 0,
  };
}

LocalTimeStamp currentLocalTimeStamp() {
  // Whole seconds are all a stamp shows; time() is the cheapest clock for them.
  return localTimeStamp(std::time(nullptr));
}

}  // namespace hx
