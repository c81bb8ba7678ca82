#include "log/record_format.h"

#include <cstdint>
#include <cstdlib>

#include "log/unicode_printable.h"

namespace hx {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void appendHex(std::string& out, std::uint32_t value, int width) {
  for (int shift = 4 * (width - 1); shift >= 0; shift -= 4) out += kHexDigits[(value >> shift) & 0xF];
}

// One step of UTF-8 decoding. A byte that does not start a well-formed
// sequence (stray continuation, overlong form, surrogate, past U+10FFFF,
// cut short) decodes as invalid with length 1, so that each bad byte is
// shown on its own.
struct Decoded {
  char32_t codePoint;
  std::size_t length;
  bool valid;
};

Decoded decodeUtf8(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return {b0, 1, true};
  const Decoded invalid{0, 1, false};
  std::size_t length;
  char32_t cp;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, cp = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;   // no overlong forms
    if (b0 == 0xED) high = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, cp = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;   // no overlong forms
    if (b0 == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return invalid;
  }
  if (i + length > s.size()) return invalid;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char b = byte(i + k);
    if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return invalid;
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, length, true};
}

char namedControlLetter(char32_t c) {
  switch (c) {
    case '\a': return 'a';
    case '\b': return 'b';
    case '\f': return 'f';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    case '\v': return 'v';
    default: return 0;
  }
}

// Printable ASCII other than the two characters that get a backslash: the
// bulk of every message, copied in runs.
bool standsAsItself(char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; }

void appendQuoted(std::string& out, std::string_view value) {
  out += '"';
  for (std::size_t i = 0; i < value.size();) {
    if (standsAsItself(value[i])) {
      std::size_t end = i + 1;
      while (end < value.size() && standsAsItself(value[end])) ++end;
      out.append(value, i, end - i);
      i = end;
      continue;
    }
    const Decoded d = decodeUtf8(value, i);
    if (!d.valid) {
      out += "\\x";
      appendHex(out, static_cast<unsigned char>(value[i]), 2);
    } else if (d.codePoint == '"' || d.codePoint == '\\') {
      out += '\\';
      out += static_cast<char>(d.codePoint);
    } else if (isPrintable(d.codePoint)) {
      out.append(value, i, d.length);
    } else if (const char letter = namedControlLetter(d.codePoint)) {
      out += '\\';
      out += letter;
    } else if (d.codePoint < 0x20 || d.codePoint == 0x7F) {
      out += "\\x";
      appendHex(out, d.codePoint, 2);
    } else if (d.codePoint <= 0xFFFF) {
      out += "\\u";
      appendHex(out, d.codePoint, 4);
    } else {
      out += "\\U";
      appendHex(out, d.codePoint, 8);
    }
    i += d.length;
  }
  out += '"';
}

bool isBareByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '/' || c == '@' || c == '^' || c == '+';
}

}  // namespace

void appendTimeText(std::string& out, const LocalTimeStamp& stamp) {
  // Filled in place and appended once: this runs for every record.
  char text[32];
  char* p = text;
  const auto put = [&p](int value, int width) {
    for (int i = width - 1; i >= 0; --i) {
      p[i] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    p += width;
  };
  put(stamp.year, 4);
  *p++ = '-';
  put(stamp.month, 2);
  *p++ = '-';
  put(stamp.day, 2);
  *p++ = 'T';
  put(stamp.hour, 2);
  *p++ = ':';
  put(stamp.minute, 2);
  *p++ = ':';
  put(stamp.second, 2);
  if (stamp.offsetSeconds == 0) {
    *p++ = 'Z';
  } else {
    // Whole minutes only; a zone's odd seconds (old local mean times) are cut off.
    const int offsetMinutes = stamp.offsetSeconds / 60;
    *p++ = offsetMinutes < 0 ? '-' : '+';
    put(std::abs(offsetMinutes) / 60, 2);
    *p++ = ':';
    put(std::abs(offsetMinutes) % 60, 2);
  }
  out.append(text, static_cast<std::size_t>(p - text));
}

bool isBareValue(std::string_view value) {
  for (const char c : value) {
    if (!isBareByte(c)) return false;
  }
  return true;
}

void appendValue(std::string& out, std::string_view value) {
  if (isBareValue(value)) {
    out += value;
  } else {
    appendQuoted(out, value);
  }
}

void appendRecord(std::string& out, const LocalTimeStamp& stamp, Level level, std::string_view message) {
  // The time value always holds colons, so it is always quoted; it holds
  // nothing that needs escaping.
  out += "time=\"";
  appendTimeText(out, stamp);
  out += "\" level=";
  appendValue(out, levelWord(level));
  if (!message.empty()) {
    out += " msg=";
    appendValue(out, message);
  }
  out += '\n';
}

}  // namespace hx
