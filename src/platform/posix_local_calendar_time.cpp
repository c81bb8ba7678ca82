// The local reading through the C library, whose zone is TZ or the system's.

#include "platform/calendar_time.h"

namespace hx {

std::optional<CalendarTime> localCalendarTime(std::time_t t) {
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return std::nullopt;
  CalendarTime local{
      .year = tm.tm_year + 1900,
      .month = tm.tm_mon + 1,
      .day = tm.tm_mday,
      .hour = tm.tm_hour,
      .minute = tm.tm_min,
      .second = tm.tm_sec,
      .offsetSeconds = 0,
      .weekday = tm.tm_wday,
  };
  local.offsetSeconds = static_cast<int>(secondsOfReading(local) - static_cast<long long>(t));
  return local;
}

}  // namespace hx
