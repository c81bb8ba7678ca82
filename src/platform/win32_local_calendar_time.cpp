// The local reading on Windows, from the system's time-zone settings as every
// Windows program takes it. Not the C runtime's localtime: that one follows
// the TZ variable, which shells such as MSYS2 or Git Bash export with IANA
// names it cannot read, and then shows UTC, or its own US summer-time dates.

#include <windows.h>

#include "platform/calendar_time.h"

namespace hx {
namespace {

constexpr long long kTicksPerSecond = 10'000'000;          // FILETIME counts 100 ns
constexpr long long kSecondsFrom1601To1970 = 11'644'473'600;
// The last second a FILETIME (below 2^63 ticks) can hold, as Unix seconds.
constexpr long long kLastFileTimeSecond = 0x7FFF'FFFF'FFFF'FFFFLL / kTicksPerSecond - kSecondsFrom1601To1970;

}  // namespace

std::optional<CalendarTime> localCalendarTime(std::chrono::sys_seconds t) {
  const long long seconds = t.time_since_epoch().count();
  if (seconds < -kSecondsFrom1601To1970 || seconds > kLastFileTimeSecond) return std::nullopt;
  const auto ticks = static_cast<unsigned long long>((seconds + kSecondsFrom1601To1970) * kTicksPerSecond);
  const FILETIME fileTime{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utc, local;
  if (!FileTimeToSystemTime(&fileTime, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    return std::nullopt;
  }
  CalendarTime reading{
      .year = local.wYear,
      .month = local.wMonth,
      .day = local.wDay,
      .hour = local.wHour,
      .minute = local.wMinute,
      .second = local.wSecond,
      .offsetSeconds = 0,
      .weekday = local.wDayOfWeek,
  };
  reading.offsetSeconds = static_cast<int>(secondsOfReading(reading) - seconds);
  return reading;
}

}  // namespace hx
