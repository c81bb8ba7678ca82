#include "http/http_server.h"

#include "http/listener.h"
#include "http/recovery.h"
#include "log/logger.h"

namespace hx {
namespace http {

std::shared_ptr<Engine> makeDefaultEngine(LineSink requestLog, LineSink failureReport) {
  auto engine = std::make_shared<Engine>();
  engine->Use(requestLogger(std::move(requestLog)));
  engine->Use(recovery(std::move(failureReport)));
  engine->Handle("GET", "/", [](Context& context) { context.String(200, "text/plain; charset=utf-8", kGreeting); });
  return engine;
}

}  // namespace http

void doStartHttpServer(std::string_view address) {
  // Why it stopped is not recorded: the record only says that the service
  // is absent from here on.
  if (auto listener = http::Listener::Open(address)) listener->Run(http::makeDefaultEngine(), writeStandardError);
  appLog.Info(http::kStartFailure);
}

}  // namespace hx
