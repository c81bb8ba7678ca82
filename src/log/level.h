#pragma once
// Log levels: a small number, lower is more severe, each shown by its word.

#include <cstdint>
#include <string_view>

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

// The word a record shows for the level; "unknown" for a number past trace.
constexpr std::string_view levelWord(Level level) {
  switch (level) {
    case Level::Panic: return "panic";
    case Level::Fatal: return "fatal";
    case Level::Error: return "error";
    case Level::Warning: return "warning";
    case Level::Info: return "info";
    case Level::Debug: return "debug";
    case Level::Trace: return "trace";
  }
  return "unknown";
}

}  // namespace hx
