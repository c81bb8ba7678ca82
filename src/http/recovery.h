#pragma once
// The stage that keeps a failing handler from taking the connection, or the
// process, down with it.

#include <boost/system/error_code.hpp>

#include "http/engine.h"
#include "http/request_logger.h"

namespace hx::http {

// Runs the rest of the chain. A failure thrown there is reported to `report`
// and answered with 500 and no body; a failure that is a broken connection
// answers nothing and the connection is closed.
Handler recovery(LineSink report);

// The peer is gone: nothing can be answered on this connection any more.
bool isBrokenConnection(const boost::system::error_code& error);

}  // namespace hx::http
