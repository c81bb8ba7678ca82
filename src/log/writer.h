#pragma once
// A byte sink that takes one whole log record per call.

#include <cstddef>
#include <string_view>

#include "platform/error.h"

namespace hx {

struct WriteResult {
  std::size_t written = 0;
  Error error;
};

class Writer {
 public:
  virtual ~Writer() = default;
  virtual WriteResult Write(std::string_view record) = 0;
};

}  // namespace hx
