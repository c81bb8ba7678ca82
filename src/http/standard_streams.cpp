#include "http/standard_streams.h"

#ifdef _WIN32
#include <io.h>
#else
#include <cerrno>
#include <unistd.h>
#endif

namespace hx::http {
namespace {

// One call carries the whole text; a second one follows only when the
// system took part of it (a full pipe), and a stream that is not there (a
// GUI process started without redirection) just swallows the text.
void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
#ifdef _WIN32
    const int n = ::_write(fd, text.data(), static_cast<unsigned>(text.size()));
    if (n <= 0) return;
#else
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
#endif
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void writeStandardOutput(std::string_view text) { writeAll(1, text); }
void writeStandardError(std::string_view text) { writeAll(2, text); }

}  // namespace hx::http
