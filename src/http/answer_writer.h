#pragma once
// The bytes of an answer: status line, headers, blank line, body, made in one
// buffer so that the whole answer leaves in one send. The endpoint's answers
// are few and small, and forming them here instead of through a general
// message serializer keeps each request free of allocations.

#include <string>
#include <string_view>

#include "http/engine.h"

namespace hx::http {

struct AnswerFraming {
  unsigned version = 11;     // 10 or 11, the request's
  bool keepAlive = true;     // the connection stays open after this answer
  bool headersOnly = false;  // HEAD: Content-Length of the body, no body
  std::string_view date;     // the Date header's value
};

// Appends the answer to `out`. Content-Length is the body's size, also when
// the body is left out; Connection says what differs from the version's
// default: "close" for HTTP/1.1, "keep-alive" for HTTP/1.0.
void appendAnswer(std::string& out, const Response& response, const AnswerFraming& framing);

}  // namespace hx::http
