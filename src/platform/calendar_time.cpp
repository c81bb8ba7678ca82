#include "platform/calendar_time.h"

#include <chrono>

namespace hx {

long long secondsOfReading(const CalendarTime& reading) {
  using namespace std::chrono;
  const year_month_day date{year{reading.year}, month{static_cast<unsigned>(reading.month)},
                            day{static_cast<unsigned>(reading.day)}};
  const long long days = sys_days{date}.time_since_epoch().count();
  return days * 86400 + reading.hour * 3600 + reading.minute * 60 + reading.second;
}

std::optional<CalendarTime> utcCalendarTime(std::time_t t) {
  std::tm tm{};
#ifdef _WIN32
  const bool read = gmtime_s(&tm, &t) == 0;
#else
  const bool read = gmtime_r(&t, &tm) != nullptr;
#endif
  if (!read) return std::nullopt;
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

}  // namespace hx
