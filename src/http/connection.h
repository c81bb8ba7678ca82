#pragma once
// One client connection, served on the calling thread until the client
// leaves: read a request, route it, write the answer, and again while
// keep-alive allows. No time-outs: an idle connection keeps its thread.

#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "http/engine.h"
#include "http/request_logger.h"
#include "platform/error.h"
#include "platform/program_thread.h"

namespace hx::http {

// A connection thread's stack. Serving the endpoint's requests, malformed
// ones and a failing handler included, reaches about 10 KiB deep in the
// 64-bit builds (bench/http/stack_use.cpp measures it). 128 KiB is more
// than ten times that besides the 16 KiB kept for the crash handler, and
// lets a 32-bit process hold thousands of idle connections: 5,000 of them
// reserve 625 MiB of its 2 GiB.
inline constexpr ThreadSpec kConnectionThread{
    .name = "HTTP connection",
    .stackReservation = 128 * 1024,
    .stackGuarantee = 16 * 1024,
};

// Serves `socket` on the calling thread until the connection closes.
// `context` is the one the socket was made on: the connection keeps it alive,
// with the engine, for as long as it runs, whatever becomes of the listener.
// `failureReport` hears of failures that escape the engine.
void serveConnection(boost::asio::ip::tcp::socket socket, std::shared_ptr<const Engine> engine,
                     std::shared_ptr<boost::asio::io_context> context, LineSink failureReport);

// serveConnection on a new thread of its own, made as kConnectionThread
// says. Fails when no thread can be started; the socket is closed then.
[[nodiscard]] Error serveOnNewThread(boost::asio::ip::tcp::socket socket, std::shared_ptr<const Engine> engine,
                                     std::shared_ptr<boost::asio::io_context> context, LineSink failureReport);

}  // namespace hx::http
