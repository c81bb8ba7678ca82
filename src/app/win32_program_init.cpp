#include "app/win32_program_init.h"

#include <objbase.h>
#include <windows.h>

#include <cstdio>

#include "app/startup_constants.h"
#include "browser/win32_window_icon.h"
#include "platform/process_exit.h"
#include "platform/program_thread.h"
#include "platform/standard_streams.h"

namespace hx {

void initialiseProgram() {
  // Named for crash reports, with room kept for the crash handler.
  adoptThisThread(kMainThreadName);
  // The tray's window and every browser window made on this thread need a
  // single-threaded apartment; a failure is only worth a warning.
  if (const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(hr)) {
    char line[64];
    std::snprintf(line, sizeof line, "Warning: CoInitializeEx call failed: E=%08lx\n", static_cast<unsigned long>(hr));
    writeStandardError(line);
  }
  // appLog is constructed with its defaults during static initialisation,
  // before this runs.
  if (const Error error = lookUpUser32Functions()) {
    writeStandardError(error.message() + "\n");
    endProcessNow(2);
  }
}

}  // namespace hx
