#pragma once
// Where the running program's file is.

#include <string>

namespace hx {

// The executable's full path, however long; empty when it cannot be read.
std::wstring executablePath();

}  // namespace hx
