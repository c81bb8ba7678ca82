/*
 * Calendar arithmetic common to every build: the current second, the UTC reading of a moment, and
 * the seconds a reading stands for, which each build's localCalendarTime subtracts to find the
 * zone's offset.
 */
#include "platform/calendar_time.h"

namespace hx {

std::chrono::sys_seconds currentSecond() {
  return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

long long secondsOfReading(const CalendarTime& reading) {
  using namespace std::chrono;
  const year_month_day date{year{reading.year}, month{static_cast<unsigned>(reading.month)},
                            day{static_cast<unsigned>(reading.day)}};
  const long long days = sys_days{date}.time_since_epoch().count();
  // 1970-01-02 12:00:00 is 1 day, so 86400 + 12*3600 = 129600.
  return days * 86400 + reading.hour * 3600 + reading.minute * 60 + reading.second;
}

CalendarTime utcCalendarTime(std::chrono::sys_seconds t) {
  using namespace std::chrono;
  // Floors toward the earlier day, so t - day stays within 0..86399 even before 1970.
  const sys_days day = floor<days>(t);
  const year_month_day date{day};
  const hh_mm_ss time{t - day};
  return CalendarTime{
      .year = static_cast<int>(date.year()),
      .month = static_cast<int>(static_cast<unsigned>(date.month())),
      .day = static_cast<int>(static_cast<unsigned>(date.day())),
      .hour = static_cast<int>(time.hours().count()),
      .minute = static_cast<int>(time.minutes().count()),
      .second = static_cast<int>(time.seconds().count()),
      .offsetSeconds = 0,
      .weekday = static_cast<int>(weekday{day}.c_encoding()),
  };
}

}  // namespace hx
