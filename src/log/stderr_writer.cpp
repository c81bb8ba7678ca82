#include "log/stderr_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace hx {

WriteResult writeToStderr(std::string_view bytes) {
  const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  const bool flushed = std::fflush(stderr) == 0;
  if (written == bytes.size() && flushed) return {written, {}};
  return {written, Error(std::string("write to standard error: ") + std::strerror(errno))};
}

}  // namespace hx
