#pragma once
// A Beast body type that reads a request's payload and keeps none of it. No
// handler of the endpoint looks at a body, so a body of any size costs no
// memory while the connection stays usable for the next request.

#include <cstdint>

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>

namespace hx::http {

struct DiscardBody {
  struct value_type {};

  static std::uint64_t size(value_type) { return 0; }

  struct reader {
    template <bool isRequest, class Fields>
    explicit reader(boost::beast::http::header<isRequest, Fields>&, value_type&) {}

    void init(const boost::optional<std::uint64_t>&, boost::beast::error_code& error) { error = {}; }

    template <class ConstBufferSequence>
    std::size_t put(const ConstBufferSequence& buffers, boost::beast::error_code& error) {
      error = {};
      return boost::asio::buffer_size(buffers);
    }

    void finish(boost::beast::error_code& error) { error = {}; }
  };
};

}  // namespace hx::http
