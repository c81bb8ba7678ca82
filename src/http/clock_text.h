#pragma once
// Time stamps as text for the endpoint: the Date header and the request log.
// Both change once a second, so each thread keeps the last text it made and
// formats again only when the second changes.

#include <chrono>
#include <string>
#include <string_view>

namespace hx::http {

// "Sun, 06 Nov 1994 08:49:37 GMT", the date format of HTTP.
std::string formatHttpDate(std::chrono::sys_seconds when);
// "1994-11-06 09:49:37" in the local time zone.
std::string formatLocalTime(std::chrono::sys_seconds when);

// The current time in those formats; the views stay valid on the calling
// thread until its next call of the same function.
std::string_view currentHttpDate();
std::string_view currentLocalTime();

}  // namespace hx::http
