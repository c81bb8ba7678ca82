#include "tray/win32_tray_report.h"

#include <cstdio>
#include <string>

#include "platform/win32_error.h"

namespace hx {

void reportTrayFailure(std::string_view what) {
  const std::string line = "tray: " + std::string(what) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void reportTrayFailure(std::string_view what, std::uint32_t systemErrorCode) {
  // Some shell calls fail without setting a code; their text would only say "success".
  if (systemErrorCode == 0) return reportTrayFailure(what);
  reportTrayFailure(std::string(what) + ": " + systemError(systemErrorCode).message());
}

}  // namespace hx
