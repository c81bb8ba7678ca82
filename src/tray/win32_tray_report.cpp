#include "tray/win32_tray_report.h"

#include <string>

#include "platform/standard_streams.h"
#include "platform/win32_error.h"

namespace hx {

void reportTrayFailure(std::string_view what) {
  writeStandardError("tray: " + std::string(what) + "\n");
}

void reportTrayFailure(std::string_view what, std::uint32_t systemErrorCode) {
  // Some shell calls fail without setting a code; their text would only say "success".
  if (systemErrorCode == 0) return reportTrayFailure(what);
  reportTrayFailure(std::string(what) + ": " + systemError(systemErrorCode).message());
}

}  // namespace hx
