/*
 * cachedNow takes the formatter as a template argument, compares currentSecond() with the second
 * it last formatted, and formats again only when they differ. Each current* function owns a
 * separate thread_local cache, so no lock is taken and the two formats never overwrite each
 * other's text.
 */
#include "http/clock_text.h"

#include <cstdio>

#include "platform/calendar_time.h"

namespace hx::http {
namespace {

struct CachedText {
  // Starts one second before the epoch, so the first call formats unless the clock reads exactly
  // that second.
  std::chrono::sys_seconds second{std::chrono::seconds{-1}};
  std::string text;
};

template <std::string (*Format)(std::chrono::sys_seconds)>
std::string_view cachedNow(CachedText& cache) {
  const std::chrono::sys_seconds now = currentSecond();
  if (now != cache.second) {
    cache.text = Format(now);
    cache.second = now;
  }
  return cache.text;
}

}  // namespace

std::string formatHttpDate(std::chrono::sys_seconds when) {
  // Fixed English names: strftime's %a and %b would follow the C locale.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The tables assume weekday 0 is Sunday and month 1 is January, hence month - 1.
  const CalendarTime t = utcCalendarTime(when);
  char text[40];
  const int n = std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[t.weekday], t.day,
                              kMonths[t.month - 1], t.year, t.hour, t.minute, t.second);
  // snprintf returns a negative count on an encoding error, which gives an empty string rather
  // than a huge length.
  return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string formatLocalTime(std::chrono::sys_seconds when) {
  // A failed local conversion formats a default CalendarTime instead of failing the call.
  const CalendarTime t = localCalendarTime(when).value_or(CalendarTime{});
  char text[40];
  const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                              t.minute, t.second);
  return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string_view currentHttpDate() {
  // One cache per function as well as per thread, so a view from currentLocalTime survives a call
  // of currentHttpDate.
  thread_local CachedText cache;
  return cachedNow<formatHttpDate>(cache);
}

std::string_view currentLocalTime() {
  thread_local CachedText cache;
  return cachedNow<formatLocalTime>(cache);
}

}  // namespace hx::http
