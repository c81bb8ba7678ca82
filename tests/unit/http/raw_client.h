#pragma once
// A plain TCP client for the endpoint's tests: sends any bytes, malformed
// ones included, and reads answers exactly as they come off the wire. Reads
// give up after a few seconds so that a server that hangs fails the test
// instead of stalling it.

#include <netinet/in.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hx::http::testing {

struct RawResponse {
  std::string version;  // "HTTP/1.1"
  unsigned status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The value of the one field of that name (any case); nullopt when absent.
  std::optional<std::string> header(std::string_view name) const;
  int count(std::string_view name) const;
};

class RawClient {
 public:
  enum When { kNow, kLater };
  // Makes the socket and, unless told kLater, connects it.
  explicit RawClient(unsigned short port, const char* host = "127.0.0.1", When when = kNow);
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  bool connect();

  void send(std::string_view bytes);
  // Half-closes: the server sees end-of-stream, the answer can still come.
  void shutdownSend();
  // Reads one answer; the body is read by its Content-Length unless the
  // request was HEAD. nullopt when the connection ends (or stalls) before a
  // whole answer.
  std::optional<RawResponse> read(bool headRequest = false);
  // True when the server closes the connection with nothing more to read.
  bool readsEndOfStream();

 private:
  bool fill();  // reads more into pending_; false on end, error or time-out

  int fd_ = -1;
  bool connected_ = false;
  sockaddr_in address_{};
  std::string pending_;
};

// Sends one request on a new connection and reads its answer.
std::optional<RawResponse> roundTrip(unsigned short port, std::string_view request, bool headRequest = false);

}  // namespace hx::http::testing
