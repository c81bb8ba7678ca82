#pragma once
// The endpoint's listening socket and its accept loop, with what the loop
// needs to know: which address it may bind, which accept failures pass by
// themselves, and how long to wait before trying again.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include "http/engine.h"
#include "http/request_logger.h"
#include "platform/error.h"

namespace hx::http {

class Listener {
 public:
  // Binds `address` ("a.b.c.d:port"; port 0 picks a free one) and listens.
  // The address-reuse option stays off: a port that another socket holds is
  // a failure, never shared.
  static Result<Listener> open(std::string_view address);

  unsigned short port() const;

  // Accepts for good, serving each connection on a thread of its own.
  // Temporary failures are waited out (AcceptBackoff); returns only with the
  // failure that ended the loop.
  Error run(std::shared_ptr<const Engine> engine, LineSink failureReport);

 private:
  explicit Listener(std::shared_ptr<boost::asio::io_context> context);

  std::shared_ptr<boost::asio::io_context> context_;
  boost::asio::ip::tcp::acceptor acceptor_;
};

// The listen address, "a.b.c.d:port": an IPv4 address only, so that nothing
// but the named interface is ever bound.
Result<boost::asio::ip::tcp::endpoint> parseListenAddress(std::string_view address);

// Failures of accept that pass by themselves (descriptors or buffers run out
// for a moment, a peer gave up while queued, an interrupted call): the accept
// loop waits and tries again. Every other failure ends the loop.
bool isTemporaryAcceptError(const boost::system::error_code& error);

// The pause before retrying a temporary accept failure: 5 ms, doubling each
// time up to 1 s, and back to the start after an accept that worked.
class AcceptBackoff {
 public:
  static constexpr std::chrono::milliseconds kFirst{5};
  static constexpr std::chrono::milliseconds kLongest{1000};

  std::chrono::milliseconds next() {
    delay_ = delay_.count() == 0 ? kFirst : std::min(delay_ * 2, kLongest);
    return delay_;
  }
  void reset() { delay_ = {}; }

 private:
  std::chrono::milliseconds delay_{0};
};

}  // namespace hx::http
