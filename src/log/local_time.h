#pragma once
// Broken-down local time with its UTC offset, for record time stamps.

#include <chrono>
#include <ctime>
#include <optional>

namespace hx {

struct LocalTimeStamp {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
  int offsetSeconds = 0;  // local time minus UTC
};

// The local date and time of t, to the second, with the zone's offset then.
// Works the same natively and on Windows, where struct tm has no offset
// field: the offset is the difference between the local and UTC readings.
LocalTimeStamp localTimeStamp(std::time_t t);

LocalTimeStamp currentLocalTimeStamp();

// Thread-safe localtime/gmtime of the platform's C library.
std::optional<std::tm> localCalendarTime(std::time_t t);
std::optional<std::tm> utcCalendarTime(std::time_t t);

}  // namespace hx
