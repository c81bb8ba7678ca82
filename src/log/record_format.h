#pragma once
// The text of a log record: time, level and msg fields as key=value pairs on
// one line, each value bare or quoted and escaped so that a record can never
// span lines.

#include <string>
#include <string_view>

#include "log/level.h"
#include "log/local_time.h"

namespace hx {

// RFC 3339 to the second: 2024-05-01T13:04:05+08:00, or ...Z at offset zero.
void appendTimeText(std::string& out, const LocalTimeStamp& stamp);

// True when the value may stand bare: every byte is an ASCII letter or digit
// or one of - . _ / @ ^ +. The empty value is bare.
bool isBareValue(std::string_view value);

// Appends the value bare, or quoted with backslash escapes.
void appendValue(std::string& out, std::string_view value);

// Appends one whole record, ending in a line feed. The msg field is left out
// when the message is empty.
void appendRecord(std::string& out, const LocalTimeStamp& stamp, Level level, std::string_view message);

}  // namespace hx
