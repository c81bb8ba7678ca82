/*
 * Implements the test client as a blocking IPv4 socket with five-second send and receive
 * time-outs. `pending_` keeps any bytes received past the current answer, so answers that arrive
 * back to back on one connection are parsed one after another. `read()` calls `fill()` until the
 * head is complete, parses the status line and fields, then waits for exactly Content-Length body
 * bytes. `roundTrip` wraps one request on a fresh connection.
 */
#include "raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace hx::http::testing {

// Matches the whole name without regard to case, and the first matching field wins; sizes are
// compared first because strncasecmp alone would accept a prefix.
std::optional<std::string> RawResponse::header(std::string_view name) const {
  for (const auto& [field, value] : headers)
    if (field.size() == name.size() && ::strncasecmp(field.data(), name.data(), name.size()) == 0) return value;
  return std::nullopt;
}

// Uses the same matching as header(), but counts every match, so a test can tell a field that was
// sent twice from one sent once.
int RawResponse::count(std::string_view name) const {
  int n = 0;
  for (const auto& [field, value] : headers)
    if (field.size() == name.size() && ::strncasecmp(field.data(), name.data(), name.size()) == 0) ++n;
  return n;
}

RawClient::RawClient(unsigned short port, const char* host, When when) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  // With these time-outs a server that hangs makes recv or send fail after five seconds, and
  // fill() and send() then simply stop.
  timeval timeout{5, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  address_.sin_family = AF_INET;
  address_.sin_port = htons(port);
  ::inet_pton(AF_INET, host, &address_.sin_addr);
  // With kLater the socket exists but stays unconnected, so a test can take its descriptor now and
  // connect once descriptors have run out.
  if (when == kNow) connect();
}

bool RawClient::connect() {
  // A failed connect leaves connected_ false, and send() then does nothing at all.
  connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address_), sizeof address_) == 0;
  return connected_;
}

RawClient::~RawClient() {
  if (fd_ >= 0) ::close(fd_);
}

void RawClient::send(std::string_view bytes) {
  while (connected_ && !bytes.empty()) {
    // MSG_NOSIGNAL turns writing to a closed peer into an EPIPE error instead of a SIGPIPE that
    // would kill the test process; short sends are continued from where they stopped.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void RawClient::shutdownSend() { ::shutdown(fd_, SHUT_WR); }

bool RawClient::fill() {
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the peer closed; a negative result other than EINTR includes the time-out, and
    // both end the read.
    if (n <= 0) return false;
    pending_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
}

std::optional<RawResponse> RawClient::read(bool headRequest) {
  std::size_t headEnd;
  while ((headEnd = pending_.find("\r\n\r\n")) == std::string::npos)
    if (!fill()) return std::nullopt;

  RawResponse response;
  const std::string head = pending_.substr(0, headEnd);
  // Drops the head and the blank line (four bytes), so pending_ now starts at the body or at the
  // next answer.
  pending_.erase(0, headEnd + 4);

  std::size_t lineEnd = head.find("\r\n");
  const std::string statusLine = head.substr(0, lineEnd);
  response.version = statusLine.substr(0, statusLine.find(' '));
  // The status number follows the version and one space: for "HTTP/1.1 404 Not Found", atoi reads
  // "404 Not Found" and stops at the space, giving 404.
  response.status = static_cast<unsigned>(std::atoi(statusLine.c_str() + response.version.size() + 1));
  while (lineEnd != std::string::npos) {
    const std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    // The last field line has no CRLF of its own, because head stops before the blank line, so it
    // runs to the end.
    const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    const std::size_t colon = line.find(':');
    std::string value = line.substr(colon + 1);
    // Only leading spaces are stripped from the value; tabs and trailing whitespace are kept as
    // sent.
    value.erase(0, value.find_first_not_of(' '));
    response.headers.emplace_back(line.substr(0, colon), value);
  }

  const auto length = response.header("Content-Length");
  // An answer to HEAD states a Content-Length but carries no body, so its size counts as 0; a
  // missing length also means 0, and chunked bodies are never read.
  const std::size_t bodySize = headRequest || !length ? 0 : std::stoul(*length);
  while (pending_.size() < bodySize)
    if (!fill()) return std::nullopt;
  response.body = pending_.substr(0, bodySize);
  pending_.erase(0, bodySize);
  return response;
}

bool RawClient::readsEndOfStream() {
  // Bytes still buffered mean the server sent more, so this is not a clean end; a time-out also
  // returns false, because recv gives a negative value.
  if (!pending_.empty()) return false;
  char byte;
  for (;;) {
    const ssize_t n = ::recv(fd_, &byte, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    return n == 0;
  }
}

std::optional<RawResponse> roundTrip(unsigned short port, std::string_view request, bool headRequest) {
  RawClient client(port);
  client.send(request);
  return client.read(headRequest);
}

}  // namespace hx::http::testing
