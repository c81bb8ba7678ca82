/*
 * Wraps the rest of the handler chain so that a thrown failure becomes either an empty 500 answer
 * or, when the peer is gone, an abandoned response, and each case writes one line to the report
 * sink. describe builds that line from the request, and answerFailure holds the steps shared by
 * the catch branches.
 */
#include "http/recovery.h"

#include <exception>
#include <string>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

namespace hx::http {
namespace {

std::string describe(const Request& request, std::string_view what, std::string_view outcome) {
  std::string text = "http: ";
  text.append(request.method).append(" ").append(request.path).append(" from ").append(request.clientAddress);
  text.append(" failed: ").append(what).append("; ").append(outcome).append("\n");
  return text;
}

// The response is reset before answering, so headers or body that a failing handler had already
// set do not go out with the 500.
void answerFailure(Context& context, const LineSink& report, std::string_view what) {
  context.abort();
  context.response.reset();
  context.answerEmpty(500);
  report(describe(context.request, what, "answered 500"));
}

}  // namespace

Handler recovery(LineSink report) {
  return [report = std::move(report)](Context& context) {
    try {
      context.next();
    } catch (const boost::system::system_error& failure) {
      // A broken connection cannot be answered, so the response is marked abandoned instead of
      // getting a 500; requestLogger skips abandoned responses, so only the report line records
      // the request.
      if (!isBrokenConnection(failure.code())) return answerFailure(context, report, failure.what());
      context.abort();
      context.response.reset();
      context.response.abandoned = true;
      report(describe(context.request, failure.what(), "connection closed"));
    } catch (const std::exception& failure) {
      answerFailure(context, report, failure.what());
    } catch (...) {
      answerFailure(context, report, "unknown exception");
    }
  };
}

bool isBrokenConnection(const boost::system::error_code& error) {
  namespace asio_error = boost::asio::error;
  return error == asio_error::broken_pipe || error == asio_error::connection_reset ||
         error == asio_error::connection_aborted || error == asio_error::not_connected ||
         error == asio_error::shut_down || error == asio_error::eof;
}

}  // namespace hx::http
