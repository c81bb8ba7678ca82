#include "platform/standard_streams.h"

#include <cerrno>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace hx {
namespace {

// One call carries the whole text; a second one follows only when the
// system took part of it (a full pipe).
Error writeAll(int fd, std::string_view text, const char* stream) {
  while (!text.empty()) {
#ifdef _WIN32
    const int n = ::_write(fd, text.data(), static_cast<unsigned>(text.size()));
#else
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
#endif
    if (n < 0) return Error(std::string("write to ") + stream + ": " + std::strerror(errno));
    if (n == 0) return Error(std::string("write to ") + stream + ": nothing written");
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

Error writeStandardError(std::string_view lines) { return writeAll(2, lines, "standard error"); }
Error writeStandardOutput(std::string_view lines) { return writeAll(1, lines, "standard output"); }

}  // namespace hx
