// The local reading through the C library, whose zone is TZ or the system's.

#include <ctime>

#include "platform/calendar_time.h"

namespace hx {

std::optional<CalendarTime> localCalendarTime(std::chrono::sys_seconds t) {
  const std::time_t seconds = t.time_since_epoch().count();  // 64 bits here
  std::tm tm{};
  if (!localtime_r(&seconds, &tm)) return std::nullopt;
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
  local.offsetSeconds = static_cast<int>(secondsOfReading(local) - static_cast<long long>(seconds));
  return local;
}

}  // namespace hx
