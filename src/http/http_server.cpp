#include "http/http_server.h"

#include "http/listener.h"
#include "http/recovery.h"
#include "log/logger.h"

namespace hx {
namespace http {

std::shared_ptr<Engine> makeDefaultEngine(LineSink requestLog, LineSink failureReport) {
  auto engine = std::make_shared<Engine>();
  engine->use(requestLogger(std::move(requestLog)));
  engine->use(recovery(std::move(failureReport)));
  engine->handle("GET", "/", [](Context& context) { context.answer(200, "text/plain; charset=utf-8", kGreeting); });
  return engine;
}

}  // namespace http

void doStartHttpServer(std::string_view address) {
  // Why it stopped is not recorded: the record only says that the service
  // is absent from here on.
  if (auto listener = http::Listener::open(address)) listener->run(http::makeDefaultEngine(), writeStandardError);
  appLog.Info(http::kStartFailure);
}

}  // namespace hx
