#pragma once
// The process-wide leveled logger: one record a line, written to its output in
// exactly one Write call under the logger's mutex.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>

#include "log/level.h"
#include "log/log_part.h"
#include "log/writer.h"
#include "platform/error.h"

namespace hx {

class Logger {
 public:
  using ExitHandler = std::function<void(int)>;

  // Output = standard error, threshold = info, exit handler = end the process
  // at once with the status.
  Logger();

  void SetLevel(Level level);
  // The output must stay alive while the logger uses it; it is never null.
  void SetOutput(Writer* output);
  void setExitHandler(ExitHandler handler);

  // One relaxed atomic load: all that a call below the threshold costs, since
  // the parts are only looked at after this test.
  bool isLevelEnabled(Level level) const {
    return static_cast<std::uint32_t>(level) <= threshold_.load(std::memory_order_relaxed);
  }

  template <class... Parts>
  void Info(const Parts&... parts) {
    if (isLevelEnabled(Level::Info)) write(Level::Info, {LogPart(parts)...});
  }
  template <class... Parts>
  void debug(const Parts&... parts) {
    if (isLevelEnabled(Level::Debug)) write(Level::Debug, {LogPart(parts)...});
  }
  template <class... Parts>
  void trace(const Parts&... parts) {
    if (isLevelEnabled(Level::Trace)) write(Level::Trace, {LogPart(parts)...});
  }
  // Writes the record, then Exit(1). Returns only when a replaced exit
  // handler returns (tests); the default handler never does.
  template <class... Parts>
  void Fatal(const Parts&... parts) {
    if (isLevelEnabled(Level::Fatal)) write(Level::Fatal, {LogPart(parts)...});
    Exit(1);
  }

  // Calls the exit handler with the status; nothing else runs first.
  void Exit(int status);
  void log(Level level, std::initializer_list<LogPart> parts);

  // Hands a record made beforehand (appendRecord) to the output in one
  // Write, under the mutex, like any record; but when the mutex stays taken
  // beyond `patience` it gives up, writes nothing and returns false. For the
  // crash reporter: the thread that crashed may hold the mutex for good.
  bool tryWriteRecord(std::string_view record, std::chrono::milliseconds patience);

 private:
  void write(Level level, std::initializer_list<LogPart> parts);

  std::atomic<std::uint32_t> threshold_;
  std::timed_mutex mutex_;  // guards everything below
  Writer* output_;
  ExitHandler exitHandler_;
  std::string message_;  // parts joined, reused for every record
  std::string buffer_;   // record text, reused for every record
};

// The one logger of the process, made before main runs.
extern Logger appLog;

}  // namespace hx
