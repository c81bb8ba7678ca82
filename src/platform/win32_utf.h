#pragma once
// UTF-8 <-> UTF-16 at the Win32 boundary. Text is UTF-8 everywhere else.

#include <string>
#include <string_view>

namespace hx {

std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

}  // namespace hx
