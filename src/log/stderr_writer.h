#pragma once
// The standard error stream as a log output: the logger's output until main
// points it at the log file.

#include <string_view>

#include "log/writer.h"

namespace hx {

class StderrWriter final : public Writer {
 public:
  // The record in one write, unbuffered (platform/standard_streams.h).
  WriteResult Write(std::string_view record) override;
};

}  // namespace hx
