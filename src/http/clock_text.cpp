#include "http/clock_text.h"

#include <cstdio>

namespace hx::http {
namespace {

std::tm utcParts(std::time_t when) {
  std::tm parts{};
#ifdef _WIN32
  gmtime_s(&parts, &when);
#else
  gmtime_r(&when, &parts);
#endif
  return parts;
}

std::tm localParts(std::time_t when) {
  std::tm parts{};
#ifdef _WIN32
  localtime_s(&parts, &when);
#else
  localtime_r(&when, &parts);
#endif
  return parts;
}

struct CachedText {
  std::time_t second = -1;
  std::string text;
};

template <std::string (*Format)(std::time_t)>
std::string_view cachedNow(CachedText& cache) {
  const std::time_t now = std::time(nullptr);
  if (now != cache.second) {
    cache.text = Format(now);
    cache.second = now;
  }
  return cache.text;
}

}  // namespace

std::string formatHttpDate(std::time_t when) {
  // Fixed English names: strftime's %a and %b would follow the C locale.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::tm t = utcParts(when);
  char text[40];
  const int n = std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[t.tm_wday], t.tm_mday,
                              kMonths[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string formatLocalTime(std::time_t when) {
  const std::tm t = localParts(when);
  char text[40];
  const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                              t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string_view currentHttpDate() {
  thread_local CachedText cache;
  return cachedNow<formatHttpDate>(cache);
}

std::string_view currentLocalTime() {
  thread_local CachedText cache;
  return cachedNow<formatLocalTime>(cache);
}

}  // namespace hx::http
