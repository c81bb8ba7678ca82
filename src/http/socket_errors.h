#pragma once
// How the endpoint reads the socket errors it meets.

#include <boost/system/error_code.hpp>

namespace hx::http {

// Failures of accept that pass by themselves (descriptors or buffers run out
// for a moment, a peer gave up while queued, an interrupted call): the accept
// loop waits and tries again. Every other failure ends the loop.
bool isTemporaryAcceptError(const boost::system::error_code& error);

// The peer is gone: nothing can be answered on this connection any more.
bool isBrokenConnection(const boost::system::error_code& error);

}  // namespace hx::http
