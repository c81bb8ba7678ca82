#pragma once
// The one platform call of the version check.

#include <string>

#include "platform/error.h"

namespace hx {

// The name of the running Windows version, or the query's error.
Result<std::string> doGetWindowsVersion();

}  // namespace hx
