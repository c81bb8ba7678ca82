#include "http/request_target.h"

namespace hx::http {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The absolute form ("http://host/a?q") names scheme and authority before
// its path; any other target starts with its path, or is "*" or
// "host:port".
bool isAbsoluteForm(std::string_view target) {
  if (target.starts_with('/')) return false;
  const auto scheme = target.find("://");
  return scheme != std::string_view::npos && target.find_first_of("/?") > scheme;
}

// In the absolute form the path starts at the first '/' or '?' after
// "scheme://"; it may be empty.
std::string_view withoutSchemeAndAuthority(std::string_view target) {
  const auto path = target.find_first_of("/?", target.find("://") + 3);
  return path == std::string_view::npos ? std::string_view() : target.substr(path);
}

}  // namespace

bool percentDecode(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

bool parseRequestTarget(std::string_view target, RequestTarget& out) {
  const bool absolute = isAbsoluteForm(target);
  const std::string_view rest = absolute ? withoutSchemeAndAuthority(target) : target;
  const auto mark = rest.find('?');
  out.query = mark == std::string_view::npos ? std::string_view() : rest.substr(mark + 1);
  if (!percentDecode(rest.substr(0, mark), out.path)) return false;
  // An absolute form with an empty path asks for the root (RFC 9110 4.2.3).
  if (absolute && out.path.empty()) out.path.push_back('/');
  return true;
}

}  // namespace hx::http
