/*
 * Splits the text at its last colon and reads the port as a whole decimal number no higher than
 * 65535. The text before the colon must parse as an IPv4 address. Any failure is reported with the
 * whole input quoted.
 */
#include "http/listen_address.h"

#include <charconv>
#include <string>

#include <boost/asio/ip/address_v4.hpp>

namespace hx::http {

Result<boost::asio::ip::tcp::endpoint> parseListenAddress(std::string_view address) {
  const auto colon = address.rfind(':');
  if (colon == std::string_view::npos) return fail("listen address without a port: " + std::string(address));

  const std::string_view portText = address.substr(colon + 1);
  unsigned port = 0;
  const auto [end, status] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  // from_chars must use up all of the port text, so "1888x" fails at the x; an empty port also
  // fails.
  if (portText.empty() || status != std::errc() || end != portText.data() + portText.size() || port > 65535)
    return fail("bad port in listen address: " + std::string(address));

  boost::system::error_code error;
  const auto host = boost::asio::ip::make_address_v4(std::string(address.substr(0, colon)), error);
  if (error) return fail("listen address is not an IPv4 address: " + std::string(address));
  return boost::asio::ip::tcp::endpoint(host, static_cast<unsigned short>(port));
}

}  // namespace hx::http
