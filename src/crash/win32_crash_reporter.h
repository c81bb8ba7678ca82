#pragma once
// A crash never passes silently: whichever thread meets an exception that
// nothing handles, the process writes one fatal record and a minidump and
// ends at once with the exception code as its status. See README.md here.

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/error.h"

namespace hx {

struct CrashReporterSettings {
  // The log file: the record goes into it, the dumps beside it.
  std::string logFilePath;
  // Dumps kept beside the log, the newest one included.
  std::size_t keptDumps = 5;
  // How long the record waits for the log's lock before it is written
  // straight to the file instead.
  std::chrono::milliseconds logPatience{500};
  // How long the crashed thread waits for the report to take a step (the
  // record, each thread and module of the dump) before the process ends
  // anyway.
  std::chrono::milliseconds reportTimeLimit{30'000};
};

// Starts the reporter thread and makes it the process's handler of
// unhandled exceptions (and of std::terminate). Call once, with the log set
// up; fails when the thread or its events cannot be had.
[[nodiscard]] Error installCrashReporter(CrashReporterSettings settings);

}  // namespace hx
