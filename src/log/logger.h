#pragma once
// The process-wide leveled logger: one record a line, written to its output in
// exactly one Write call under the logger's mutex.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "log/writer.h"
#include "platform/error.h"

namespace hx {

enum class Level : std::uint32_t {
  Panic = 0,
  Fatal = 1,
  Error = 2,
  Warning = 3,
  Info = 4,
  Debug = 5,
  Trace = 6,
};

// One argument of a logging call, already turned into text. Texts are joined
// as they are; a space goes between two adjacent parts only when neither of
// them is a text.
struct LogPart {
  std::string text;
  bool isText = true;

  LogPart(const char* s) : text(s) {}
  LogPart(std::string_view s) : text(s) {}
  LogPart(const std::string& s) : text(s) {}
  LogPart(const Error& e) : text(e.message()), isText(false) {}
  template <class T>
    requires std::is_arithmetic_v<T>
  LogPart(T value) : text(std::to_string(value)), isText(false) {}
};

class Logger {
 public:
  using ExitHandler = std::function<void(int)>;

  // Output = standard error, threshold = info, exit handler = end the process.
  Logger();

  void SetLevel(Level level);
  void SetOutput(Writer* output);
  void SetExitHandler(ExitHandler handler);

  template <class... Parts>
  void Info(const Parts&... parts) {
    Log(Level::Info, {LogPart(parts)...});
  }
  template <class... Parts>
  void Debug(const Parts&... parts) {
    Log(Level::Debug, {LogPart(parts)...});
  }
  template <class... Parts>
  void Trace(const Parts&... parts) {
    Log(Level::Trace, {LogPart(parts)...});
  }
  // Writes the record, then Exit(1). Returns only when a replaced exit
  // handler returns (tests); the default handler never does.
  template <class... Parts>
  void Fatal(const Parts&... parts) {
    Log(Level::Fatal, {LogPart(parts)...});
    Exit(1);
  }

  void Exit(int status);
  void Log(Level level, std::initializer_list<LogPart> parts);

 private:
  std::atomic<std::uint32_t> threshold_;
  std::mutex mutex_;
  Writer* output_;
  ExitHandler exitHandler_;
  std::string buffer_;  // reused for every record, under mutex_
};

// The one logger of the process, made before main runs.
extern Logger appLog;

}  // namespace hx
