#pragma once
// Numbers as decimal text, appended to a buffer that is reused, so that
// text built for every request or record makes no allocation of its own.

#include <charconv>
#include <string>

namespace hx {

// Appends the digits of `value`, with leading zeros up to `minDigits`.
inline void appendNumber(std::string& out, unsigned long long value, int minDigits = 1) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  for (auto width = end - digits; width < minDigits; ++width) out += '0';
  out.append(digits, end);
}

}  // namespace hx
