#include "http/listener.h"

#include <exception>
#include <string>
#include <thread>

#include "http/accept_backoff.h"
#include "http/connection.h"
#include "http/listen_address.h"
#include "http/socket_errors.h"

namespace hx::http {

using tcp = boost::asio::ip::tcp;

Listener::Listener(std::shared_ptr<boost::asio::io_context> context)
    : context_(std::move(context)), acceptor_(*context_) {}

Result<Listener> Listener::Open(std::string_view address) {
  const auto endpoint = parseListenAddress(address);
  if (!endpoint) return std::unexpected(endpoint.error());

  Listener listener(std::make_shared<boost::asio::io_context>());
  boost::system::error_code error;
  // Open, bind and listen one by one: the acceptor's endpoint constructor
  // would switch address reuse on.
  listener.acceptor_.open(endpoint->protocol(), error);
  if (!error) listener.acceptor_.bind(*endpoint, error);
  if (!error) listener.acceptor_.listen(boost::asio::socket_base::max_listen_connections, error);
  if (error) return fail("cannot listen on " + std::string(address) + ": " + error.message());
  return listener;
}

unsigned short Listener::port() const {
  boost::system::error_code error;
  return acceptor_.local_endpoint(error).port();
}

Error Listener::Run(std::shared_ptr<const Engine> engine, LineSink failureReport) {
  AcceptBackoff backoff;
  for (;;) {
    tcp::socket socket(*context_);
    boost::system::error_code error;
    acceptor_.accept(socket, error);
    if (error && !isTemporaryAcceptError(error)) return Error("accept failed: " + error.message());
    if (!error) {
      try {
        serveOnNewThread(std::move(socket), engine, context_, failureReport);
        backoff.Reset();
        continue;
      } catch (const std::exception&) {
        // No thread (or memory) for it: the connection is closed, and like
        // a failed accept this passes once resources come back.
      }
    }
    std::this_thread::sleep_for(backoff.Next());
  }
}

}  // namespace hx::http
