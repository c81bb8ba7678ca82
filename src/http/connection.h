#pragma once
// One client connection, served on the calling thread until the client
// leaves: read a request, route it, write the answer, and again while
// keep-alive allows. No time-outs: an idle connection keeps its thread.

#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "http/engine.h"
#include "http/request_logger.h"

namespace hx::http {

// Serves `socket` on the calling thread until the connection closes.
// `context` is the one the socket was made on: the connection keeps it alive,
// with the engine, for as long as it runs, whatever becomes of the listener.
// `failureReport` hears of failures that escape the engine.
void serveConnection(boost::asio::ip::tcp::socket socket, std::shared_ptr<const Engine> engine,
                     std::shared_ptr<boost::asio::io_context> context, LineSink failureReport);

// serveConnection on a new detached thread. Throws std::system_error when no
// thread can be started; the socket is closed then.
void serveOnNewThread(boost::asio::ip::tcp::socket socket, std::shared_ptr<const Engine> engine,
                      std::shared_ptr<boost::asio::io_context> context, LineSink failureReport);

}  // namespace hx::http
