#pragma once
// The standard error stream as a log output: the logger's output until main
// points it at the log file, and where failed records are reported.

#include <string_view>

#include "log/writer.h"

namespace hx {

// Writes the bytes to standard error at once, unbuffered.
WriteResult writeToStderr(std::string_view bytes);

class StderrWriter final : public Writer {
 public:
  WriteResult Write(std::string_view record) override { return writeToStderr(record); }
};

}  // namespace hx
