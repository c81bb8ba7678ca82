#pragma once
// Splits a request's target into the decoded path that routing matches and
// the raw query string.

#include <string>
#include <string_view>

namespace hx::http {

struct RequestTarget {
  std::string path;        // percent-decoded
  std::string_view query;  // raw, a view into the target
};

// Takes the origin form ("/a/b?q"), the absolute form ("http://host/a?q",
// whose empty path means "/") and anything else ("*", "host:port") as a path.
// False on a malformed percent escape. Fills `out` in place so that a
// connection reuses the path's storage from one request to the next.
[[nodiscard]] bool parseRequestTarget(std::string_view target, RequestTarget& out);

// Decodes into `out` (cleared first, capacity kept). False on a malformed
// escape.
[[nodiscard]] bool percentDecode(std::string_view text, std::string& out);

}  // namespace hx::http
