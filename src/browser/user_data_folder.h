#pragma once
// Where the browser keeps cookies, site storage and cache between runs.

#include <string>
#include <string_view>

namespace hx {

// `appData` joined with the last element of `modulePath` (the running
// executable's full path); the bare file name when `appData` is empty.
std::wstring defaultUserDataFolder(std::wstring_view appData, std::wstring_view modulePath);

}  // namespace hx
