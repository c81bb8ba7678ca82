/*
 * Builds an HTTP/1.x answer in one string. The status line takes its reason text from Beast, and
 * Content-Length, an optional Content-Type and Date come before the handler's own headers. A
 * Connection header is written only where it departs from the version's default, and the body is
 * left out for headersOnly.
 */
#include "http/answer_writer.h"

#include <ostream>  // Beast's status header uses std::ostream without including it

#include <boost/beast/http/status.hpp>

#include "platform/number_text.h"

namespace hx::http {
namespace {

void appendHeader(std::string& out, std::string_view name, std::string_view value) {
  out.append(name).append(": ").append(value).append("\r\n");
}

}  // namespace

void appendAnswer(std::string& out, const Response& response, const AnswerFraming& framing) {
  out.append(framing.version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ");
  appendNumber(out, response.status);
  out += ' ';
  // The status is cast to Beast's enum only to look up its standard reason phrase; 404, for
  // example, gives "Not Found".
  out.append(boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(response.status)));
  out.append("\r\n");

  out.append("Content-Length: ");
  appendNumber(out, response.body.size());
  out.append("\r\n");
  if (!response.contentType.empty()) appendHeader(out, "Content-Type", response.contentType);
  appendHeader(out, "Date", framing.date);
  for (const auto& [name, value] : response.headers) appendHeader(out, name, value);
  // HTTP/1.0 closes by default and HTTP/1.1 stays open, so only the opposite choice needs saying;
  // the other two cases add no header.
  if (framing.version == 10 && framing.keepAlive) appendHeader(out, "Connection", "keep-alive");
  if (framing.version != 10 && !framing.keepAlive) appendHeader(out, "Connection", "close");
  out.append("\r\n");

  if (!framing.headersOnly) out.append(response.body);
}

}  // namespace hx::http
