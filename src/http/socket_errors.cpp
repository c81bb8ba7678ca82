/*
 * Sorts Boost.Asio error codes for two callers: the accept loop, which retries on the temporary
 * ones, and request handling, which treats a vanished peer as a connection with nothing left to
 * answer.
 */
#include "http/socket_errors.h"

#include <boost/asio/error.hpp>

namespace hx::http {

namespace asio_error = boost::asio::error;

bool isTemporaryAcceptError(const boost::system::error_code& error) {
  // Reset and aborted connections count as temporary here because they concern the queued peer,
  // not the listening socket.
  return error == asio_error::no_descriptors ||                          // EMFILE, WSAEMFILE
         error == boost::system::errc::too_many_files_open_in_system ||  // ENFILE
         error == asio_error::no_buffer_space || error == asio_error::no_memory ||
         error == asio_error::connection_aborted || error == asio_error::connection_reset ||
         error == asio_error::interrupted || error == asio_error::would_block || error == asio_error::try_again ||
         error == asio_error::timed_out;
}

bool isBrokenConnection(const boost::system::error_code& error) {
  return error == asio_error::broken_pipe || error == asio_error::connection_reset ||
         error == asio_error::connection_aborted || error == asio_error::not_connected ||
         error == asio_error::shut_down || error == asio_error::eof;
}

}  // namespace hx::http
