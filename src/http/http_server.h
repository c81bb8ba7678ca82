#pragma once
// The loopback HTTP endpoint: GET "/" answers the greeting, everything else
// "404 page not found", and GET "//" redirects to "/".

#include <memory>
#include <string_view>

#include "http/engine.h"
#include "http/request_logger.h"
#include "platform/standard_streams.h"

namespace hx {

// Serves `address` ("127.0.0.1:1888") on the calling thread until serving
// fails for good: the address cannot be bound, or accepting fails with
// anything but a temporary error. Then writes one info record through
// appLog and returns.
void doStartHttpServer(std::string_view address);

namespace http {

inline constexpr std::string_view kGreeting = "Hi hexizhou";
inline constexpr std::string_view kStartFailure = "HTTP service failed to start";

// The endpoint's engine: request logger, recovery, and GET "/". The request
// log goes to `requestLog` one line per call, the recovery's reports to
// `failureReport`.
std::shared_ptr<Engine> makeDefaultEngine(LineSink requestLog = writeStandardOutput,
                                          LineSink failureReport = writeStandardError);

}  // namespace http
}  // namespace hx
