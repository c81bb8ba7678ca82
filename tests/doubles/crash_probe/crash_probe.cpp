// Sets up the log and the crash reporter as the program does, in the
// working directory, then crashes as its one argument says:
//
//   connection-stack-overflow  a request whose handler recurses without end,
//                              on a connection thread of the endpoint (its
//                              small stack and its crash-handler room)
//   crash-while-log-is-held    an access violation on the main thread while
//                              another thread holds the logger's lock for good
//   thread-of-no-name          an access violation on a thread the program
//                              did not start through startThread
//   exception-leaves-a-thread  a C++ exception that nothing catches
//
// Exit status: the crash's (0 or 2 mean the probe itself failed first).

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "crash/win32_crash_reporter.h"
#include "deliberate_crashes.h"
#include "http/http_server.h"
#include "http/listener.h"
#include "log/logger.h"
#include "log/rotating_file_writer.h"
#include "platform/program_thread.h"

namespace {

using namespace hx;

constexpr char kLogPath[] = "./hexizhou.log";

using doubles::recurseWithoutEnd;
using doubles::writeToUnmappedMemory;

// The log file, until told to hold whoever writes next for good (inside
// Write, that is with the logger's lock taken).
class HoldingWriter final : public Writer {
 public:
  explicit HoldingWriter(Writer& file) : file_(file) {}
  WriteResult Write(std::string_view record) override {
    if (holding_.load()) {
      held_.store(true);
      held_.notify_all();
      Sleep(INFINITE);
    }
    return file_.Write(record);
  }
  std::atomic<bool> holding_{false};
  std::atomic<bool> held_{false};

 private:
  Writer& file_;
};

void connectionStackOverflow() {
  auto listener = http::Listener::open("127.0.0.1:0");
  if (!listener) std::exit(2);
  auto engine = http::makeDefaultEngine();
  engine->handle("GET", "/recurse", [](http::Context& context) {
    context.answer(200, "text/plain", std::to_string(recurseWithoutEnd(0)));
  });
  const unsigned short port = listener->port();
  auto serving = startThread({.name = "HTTP"}, [listener = std::make_shared<http::Listener>(std::move(*listener)),
                                                engine] { (void)listener->run(engine, hx::writeStandardError); });
  if (!serving) std::exit(2);

  boost::asio::io_context context;
  boost::asio::ip::tcp::socket socket(context);
  socket.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port});
  const std::string request = "GET /recurse HTTP/1.1\r\nHost: h\r\n\r\n";
  boost::asio::write(socket, boost::asio::buffer(request));
  char answer[64];
  boost::system::error_code error;
  socket.read_some(boost::asio::buffer(answer), error);  // the process ends meanwhile
}

void crashWhileLogIsHeld(HoldingWriter& output) {
  output.holding_.store(true);
  auto holder = startThread({.name = "log holder"}, [] { appLog.Info("held"); });
  if (!holder) std::exit(2);
  output.held_.wait(false);
  writeToUnmappedMemory();
}

}  // namespace

int main(int argc, char** argv) {
  adoptThisThread("main");
  if (argc != 2) return 2;
  const std::string what = argv[1];

  auto* file = new RotatingFileWriter({.filePath = kLogPath, .maxSizeMB = 5});
  auto* output = new HoldingWriter(*file);
  appLog.SetOutput(output);
  if (const Error error = installCrashReporter({.logFilePath = kLogPath})) {
    std::fprintf(stderr, "%s\n", error.message().c_str());
    return 2;
  }
  appLog.Info("probe ready");

  if (what == "connection-stack-overflow") connectionStackOverflow();
  if (what == "crash-while-log-is-held") crashWhileLogIsHeld(*output);
  if (what == "thread-of-no-name") std::thread(writeToUnmappedMemory).join();
  if (what == "exception-leaves-a-thread") std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
  Sleep(60'000);  // a crash on another thread ends the process meanwhile
  return 0;
}
