/*
 * Level calls pass the threshold test, and then write stamps the time, joins the parts into
 * message_, formats the record into buffer_ and hands it to the output in one Write under the
 * timed mutex. A failed Write is reported on standard error only after the mutex is released.
 */
#include "log/logger.h"

#include <cstdlib>
#include <span>
#include <string_view>
#include <utility>

#include "log/local_time.h"
#include "log/record_format.h"
#include "log/stderr_writer.h"
#include "platform/process_exit.h"
#include "platform/standard_streams.h"

namespace hx {

namespace {

// Defined before appLog in this file, so it is constructed first.
StderrWriter standardError;

}  // namespace

Logger appLog;

Logger::Logger()
    : threshold_(static_cast<std::uint32_t>(Level::Info)),
      output_(&standardError),
      exitHandler_(endProcessNow) {}

void Logger::SetLevel(Level level) {
  threshold_.store(static_cast<std::uint32_t>(level), std::memory_order_relaxed);
}

void Logger::SetOutput(Writer* output) {
  std::lock_guard lock(mutex_);
  output_ = output;
}

void Logger::setExitHandler(ExitHandler handler) {
  std::lock_guard lock(mutex_);
  exitHandler_ = std::move(handler);
}

void Logger::Exit(int status) {
  ExitHandler handler;
  {
    std::lock_guard lock(mutex_);
    handler = exitHandler_;
  }
  // Called outside the lock, so a handler that logs, or one that never returns, is not holding the
  // mutex.
  handler(status);
}

void Logger::log(Level level, std::initializer_list<LogPart> parts) {
  if (isLevelEnabled(level)) write(level, parts);
}

bool Logger::tryWriteRecord(std::string_view record, std::chrono::milliseconds patience) {
  Error failure;
  {
    // Waits at most `patience` for the mutex; if it is not taken by then, nothing is written and
    // the caller is told so.
    std::unique_lock lock(mutex_, patience);
    if (!lock) return false;
    failure = output_->Write(record).error;
  }
  // Reported after unlocking and straight to standard error, not through the logger, whose write
  // would take the mutex again.
  if (failure) writeStandardError("Failed to write to log, " + failure.message() + "\n");
  return true;
}

void Logger::write(Level level, std::initializer_list<LogPart> parts) {
  // Taken before the lock: records made at nearly the same moment on two
  // threads may stand in the file with their stamps out of order.
  const LocalTimeStamp stamp = currentLocalTimeStamp();
  Error failure;
  {
    std::lock_guard lock(mutex_);
    std::string_view message;
    // A single part is used as it stands, with no copy into message_.
    if (parts.size() == 1) {
      message = parts.begin()->text;
    } else {
      message_.clear();
      appendJoinedParts(message_, std::span(parts.begin(), parts.size()));
      message = message_;
    }
    // Both buffers are cleared rather than rebuilt, so their capacity carries over from record to
    // record.
    buffer_.clear();
    appendRecord(buffer_, stamp, level, message);
    failure = output_->Write(buffer_).error;
  }
  if (failure) writeStandardError("Failed to write to log, " + failure.message() + "\n");
}

}  // namespace hx
