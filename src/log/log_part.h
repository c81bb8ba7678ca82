#pragma once
// One argument of a logging call, seen as text, and how arguments join into a
// record's message.

#include <charconv>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/error.h"

namespace hx {

// A text part refers to the caller's characters, which outlive the logging
// call; a number is spelled into the part itself, so parts are never copied.
struct LogPart {
  std::string_view text;
  bool isText = true;

  LogPart(const char* s) : text(s ? s : "") {}
  LogPart(std::string_view s) : text(s) {}
  LogPart(const std::string& s) : text(s) {}
  LogPart(const Error& e) : text(e.message()), isText(false) {}
  LogPart(bool value) : text(value ? "true" : "false"), isText(false) {}
  template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
  LogPart(T value) : isText(false) {
    const auto end = std::to_chars(digits_, digits_ + sizeof digits_, value).ptr;
    text = std::string_view(digits_, static_cast<std::size_t>(end - digits_));
  }

  LogPart(const LogPart&) = delete;
  LogPart& operator=(const LogPart&) = delete;

 private:
  char digits_[32];
};

// Appends the parts in order; a space goes between two adjacent parts only
// when neither of them is a text, so "Windows version:" and "Windows 7" join
// as "Windows version:Windows 7".
void appendJoinedParts(std::string& out, std::span<const LogPart> parts);

}  // namespace hx
