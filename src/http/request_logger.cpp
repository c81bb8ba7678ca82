/*
 * Formats one pipe-separated line per request with time, final status, elapsed time, client,
 * method and quoted path and query, then hands it to a sink. requestLogger times context.next() on
 * the steady clock, so the status it logs is whatever later stages left.
 */
#include "http/request_logger.h"

#include "http/clock_text.h"
#include "platform/number_text.h"

namespace hx::http {
namespace {

// A backslash or quote gets a backslash before it, and a control byte or DEL becomes \x and two
// lowercase hex digits, so a newline 0x0A is written as \x0a; bytes from 0x80 up pass unchanged.
void appendQuoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}

}  // namespace

void appendDuration(std::string& out, std::chrono::nanoseconds duration) {
  // A negative duration prints as 0ns. The first unit the value reaches is used, with three
  // truncated decimals: 12345 ns gives 12345/1000 = 12 and 12345 % 1000 * 1000 / 1000 = 345, so
  // "12.345µs".
  const auto ns = static_cast<unsigned long long>(duration.count() < 0 ? 0 : duration.count());
  struct Unit {
    unsigned long long size;
    const char* name;
  };
  static constexpr Unit kUnits[] = {{1'000'000'000ULL, "s"}, {1'000'000ULL, "ms"}, {1'000ULL, "µs"}};
  for (const Unit& unit : kUnits) {
    if (ns < unit.size) continue;
    appendNumber(out, ns / unit.size);
    out += '.';
    appendNumber(out, ns % unit.size * 1000 / unit.size, 3);
    out += unit.name;
    return;
  }
  appendNumber(out, ns);
  out += "ns";
}

void appendRequestLogLine(std::string& out, const RequestLogEntry& entry) {
  out.append(entry.time).append(" | ");
  appendNumber(out, entry.status);
  out += " | ";
  appendDuration(out, entry.duration);
  out.append(" | ").append(entry.clientAddress).append(" | ").append(entry.method).append(" \"");
  appendQuoted(out, entry.path);
  if (!entry.query.empty()) {
    out += '?';
    appendQuoted(out, entry.query);
  }
  out += "\"\n";
}

Handler requestLogger(LineSink sink) {
  return [sink = std::move(sink)](Context& context) {
    const auto start = std::chrono::steady_clock::now();
    context.next();
    const auto took = std::chrono::steady_clock::now() - start;
    if (context.response.abandoned) return;  // nothing was served

    // Reused per connection thread: no allocation once it has grown.
    thread_local std::string line;
    line.clear();
    const Request& request = context.request;
    appendRequestLogLine(line, {currentLocalTime(), context.response.status, took, request.clientAddress,
                                request.method, request.path, request.query});
    sink(line);
  };
}

}  // namespace hx::http
