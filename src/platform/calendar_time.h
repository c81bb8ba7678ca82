#pragma once
// How the clock reads at a moment, in the local time zone with its offset
// from UTC, and in UTC: the one place that asks the platform for calendar
// time (the log's record stamps and backup names, the HTTP layer's Date and
// request log all come from here). Moments are 64-bit seconds on every
// build: the 32-bit Windows C runtime's time_t ends in January 2038.

#include <chrono>
#include <optional>

namespace hx {

struct CalendarTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
  int offsetSeconds = 0;  // local time minus UTC; 0 for a UTC reading
  int weekday = 4;        // 0 = Sunday; 1970-01-01 was a Thursday
};

// The current moment, to the second.
std::chrono::sys_seconds currentSecond();

// The local reading of t with the zone's offset then; nothing when t cannot
// be converted. Each build has its own (posix_ and win32_local_calendar_time):
// on Windows the system's time-zone settings decide, never the TZ variable.
std::optional<CalendarTime> localCalendarTime(std::chrono::sys_seconds t);

// The UTC reading of t, by calendar arithmetic alone.
CalendarTime utcCalendarTime(std::chrono::sys_seconds t);

// Seconds since 1970-01-01T00:00:00Z of a reading taken as if it were UTC
// (its offset ignored): the local reading's value minus the true seconds is
// the zone's offset.
long long secondsOfReading(const CalendarTime& reading);

}  // namespace hx
