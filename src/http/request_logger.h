#pragma once
// The stage that writes one line per served request, after the rest of the
// chain has run, so the line shows the final status.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "http/engine.h"

namespace hx::http {

// Takes one complete line (ending in '\n') per call.
using LineSink = std::function<void(std::string_view line)>;

struct RequestLogEntry {
  std::string_view time;  // local time the request was served
  unsigned status = 0;
  std::chrono::nanoseconds duration{};
  std::string_view clientAddress;
  std::string_view method;
  std::string_view path;
  std::string_view query;
};

// "2024-05-01 12:34:56 | 200 | 12.345µs | 127.0.0.1 | GET \"/?a=1\"\n".
// The path is quoted with control characters, quotes and backslashes escaped,
// so a decoded "%0A" cannot start a forged line.
void appendRequestLogLine(std::string& out, const RequestLogEntry& entry);

// "845ns", "12.345µs", "3.002ms", "1.500s".
void appendDuration(std::string& out, std::chrono::nanoseconds duration);

Handler requestLogger(LineSink sink);

}  // namespace hx::http
