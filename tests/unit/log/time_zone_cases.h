#pragma once
// Record time stamps of known moments under various time zones, each zone as
// the POSIX C library's TZ variable names it. (On Windows TZ has no say: the
// system's zone decides, see tests/unit/platform/win32_calendar_time_test.cpp.)

#include <chrono>

namespace hx::testing {

struct TimeZoneCase {
  const char* zone;
  std::chrono::sys_seconds t;
  const char* expected;
};

using std::chrono::sys_seconds, std::chrono::seconds;
inline constexpr sys_seconds kMay1st050405Utc{seconds{1714539845}};   // 2024-05-01T05:04:05Z
inline constexpr sys_seconds kDec31st200000Utc{seconds{1704052800}};  // 2023-12-31T20:00:00Z
inline constexpr sys_seconds kJan1st010000Utc{seconds{1704070800}};   // 2024-01-01T01:00:00Z

inline constexpr TimeZoneCase kTimeZoneCases[] = {
    {"UTC0", kMay1st050405Utc, "2024-05-01T05:04:05Z"},
    {"CST-8", kMay1st050405Utc, "2024-05-01T13:04:05+08:00"},
    {"Asia/Shanghai", kMay1st050405Utc, "2024-05-01T13:04:05+08:00"},
    {"EST5", kMay1st050405Utc, "2024-05-01T00:04:05-05:00"},
    {"EST5EDT,M3.2.0,M11.1.0", kMay1st050405Utc, "2024-05-01T01:04:05-04:00"},
    {"EST5EDT,M3.2.0,M11.1.0", kDec31st200000Utc, "2023-12-31T15:00:00-05:00"},
    {"NST3:30", kMay1st050405Utc, "2024-05-01T01:34:05-03:30"},
    {"IST-5:30", kMay1st050405Utc, "2024-05-01T10:34:05+05:30"},
    // The local day, month and year differ from UTC's on either side.
    {"CST-8", kDec31st200000Utc, "2024-01-01T04:00:00+08:00"},
    {"HST10", kJan1st010000Utc, "2023-12-31T15:00:00-10:00"},
};

}  // namespace hx::testing
