#pragma once
// The endpoint's listening socket and its accept loop.

#include <memory>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "http/engine.h"
#include "http/request_logger.h"
#include "platform/error.h"

namespace hx::http {

class Listener {
 public:
  // Binds `address` ("a.b.c.d:port"; port 0 picks a free one) and listens.
  // The address-reuse option stays off: a port that another socket holds is
  // a failure, never shared.
  static Result<Listener> Open(std::string_view address);

  unsigned short port() const;

  // Accepts for good, serving each connection on a thread of its own.
  // Temporary failures are waited out (AcceptBackoff); returns only with the
  // failure that ended the loop.
  Error Run(std::shared_ptr<const Engine> engine, LineSink failureReport);

 private:
  explicit Listener(std::shared_ptr<boost::asio::io_context> context);

  std::shared_ptr<boost::asio::io_context> context_;
  boost::asio::ip::tcp::acceptor acceptor_;
};

}  // namespace hx::http
