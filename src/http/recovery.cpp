#include "http/recovery.h"

#include <exception>
#include <string>

#include <boost/system/system_error.hpp>

#include "http/socket_errors.h"

namespace hx::http {
namespace {

std::string describe(const Request& request, std::string_view what, std::string_view outcome) {
  std::string text = "http: ";
  text.append(request.method).append(" ").append(request.path).append(" from ").append(request.clientAddress);
  text.append(" failed: ").append(what).append("; ").append(outcome).append("\n");
  return text;
}

void answerFailure(Context& context, const LineSink& report, std::string_view what) {
  context.Abort();
  context.response.Reset();
  context.Status(500);
  report(describe(context.request, what, "answered 500"));
}

}  // namespace

Handler recovery(LineSink report) {
  return [report = std::move(report)](Context& context) {
    try {
      context.Next();
    } catch (const boost::system::system_error& failure) {
      if (!isBrokenConnection(failure.code())) return answerFailure(context, report, failure.what());
      context.Abort();
      context.response.Reset();
      context.response.abandoned = true;
      report(describe(context.request, failure.what(), "connection closed"));
    } catch (const std::exception& failure) {
      answerFailure(context, report, failure.what());
    } catch (...) {
      answerFailure(context, report, "unknown exception");
    }
  };
}

}  // namespace hx::http
