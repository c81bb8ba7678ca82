#pragma once
// The listen address of the endpoint, "a.b.c.d:port": an IPv4 address only,
// so that nothing but the named interface is ever bound.

#include <string_view>

#include <boost/asio/ip/tcp.hpp>

#include "platform/error.h"

namespace hx::http {

Result<boost::asio::ip::tcp::endpoint> parseListenAddress(std::string_view address);

}  // namespace hx::http
