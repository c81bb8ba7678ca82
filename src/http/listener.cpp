/*
 * Opens a listening IPv4 acceptor on an io_context of its own and accepts connections without end
 * on the calling thread. Each accepted socket goes to a new connection thread along with the
 * engine, the context and the failure sink. After a temporary accept error, or a connection that
 * could not be started, it pauses through the backoff and tries again; any other accept error ends
 * run with an Error.
 */
#include "http/listener.h"

#include <charconv>
#include <exception>
#include <string>
#include <thread>

#include <boost/asio/error.hpp>
#include <boost/asio/ip/address_v4.hpp>

#include "http/connection.h"

namespace hx::http {

using tcp = boost::asio::ip::tcp;

Result<tcp::endpoint> parseListenAddress(std::string_view address) {
  const auto colon = address.rfind(':');
  if (colon == std::string_view::npos) return fail("listen address without a port: " + std::string(address));

  const std::string_view portText = address.substr(colon + 1);
  unsigned port = 0;
  const auto [end, status] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  if (portText.empty() || status != std::errc() || end != portText.data() + portText.size() || port > 65535)
    return fail("bad port in listen address: " + std::string(address));

  boost::system::error_code error;
  const auto host = boost::asio::ip::make_address_v4(std::string(address.substr(0, colon)), error);
  if (error) return fail("listen address is not an IPv4 address: " + std::string(address));
  return tcp::endpoint(host, static_cast<unsigned short>(port));
}

// Errors that pass with time or concern a single client: descriptor, buffer or memory exhaustion,
// a client that dropped before accept finished, interrupts, would-block and time-outs. Every other
// error counts as permanent.
bool isTemporaryAcceptError(const boost::system::error_code& error) {
  namespace asio_error = boost::asio::error;
  return error == asio_error::no_descriptors ||                          // EMFILE, WSAEMFILE
         error == boost::system::errc::too_many_files_open_in_system ||  // ENFILE
         error == asio_error::no_buffer_space || error == asio_error::no_memory ||
         error == asio_error::connection_aborted || error == asio_error::connection_reset ||
         error == asio_error::interrupted || error == asio_error::would_block || error == asio_error::try_again ||
         error == asio_error::timed_out;
}

Listener::Listener(std::shared_ptr<boost::asio::io_context> context)
    : context_(std::move(context)), acceptor_(*context_) {}

Result<Listener> Listener::open(std::string_view address) {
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

// Returns the port actually bound, which is useful when 0 was requested; if the acceptor cannot
// report its endpoint, the port is 0.
unsigned short Listener::port() const {
  boost::system::error_code error;
  return acceptor_.local_endpoint(error).port();
}

Error Listener::run(std::shared_ptr<const Engine> engine, LineSink failureReport) {
  AcceptBackoff backoff;
  for (;;) {
    // A fresh socket on each turn, since the previous one was either moved to its connection or
    // left after a failure.
    tcp::socket socket(*context_);
    boost::system::error_code error;
    acceptor_.accept(socket, error);
    if (error && !isTemporaryAcceptError(error)) return Error("accept failed: " + error.message());
    if (!error) {
      bool served = false;
      try {
        // An Error tests true on failure, hence the negation; an exception thrown while starting
        // counts as not served as well.
        served = !serveOnNewThread(std::move(socket), engine, context_, failureReport);
      } catch (const std::exception&) {
      }
      if (served) {
        // A connection that started resets the pause, so the next failure waits the shortest time
        // again.
        backoff.reset();
        continue;
      }
      // No thread (or memory) for it: the connection is closed, and like a
      // failed accept this passes once resources come back.
    }
    // Reached only after a temporary accept error or a connection that could not start; sleeping
    // here keeps the loop from spinning while descriptors, threads or memory are short.
    std::this_thread::sleep_for(backoff.next());
  }
}

}  // namespace hx::http
