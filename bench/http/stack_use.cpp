// How much stack a connection thread uses: the deepest point its stack
// reaches while the endpoint serves each kind of request, malformed ones and
// a failing handler included. It sizes the stack reserved for connection
// threads; run it in every build the program ships in:
//
//   build/linux/bin/hx_connection_stack_use
//   wine64 build/win64/bin/hx_connection_stack_use.exe
//
// The stack below this thread's frame is filled with a pattern, one
// connection is served here by the endpoint's own code (serveConnection),
// and the lowest byte no longer holding the pattern marks the depth reached.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "http/connection.h"
#include "http/http_server.h"

namespace {

using tcp = boost::asio::ip::tcp;

// Far more than any case reaches, far less than the measuring thread's own
// stack (the platform's default for a std::thread: 2 MB or more).
constexpr std::size_t kPaintedBytes = 512 * 1024;
// Left unpainted just below this frame: the frames of the painting itself.
constexpr std::size_t kPaintMargin = 4096;
constexpr unsigned char kPattern = 0xA5;

struct Case {
  const char* name;
  std::string request;
};

std::vector<Case> cases() {
  const std::string host = "Host: h\r\n";
  return {
      {"GET / (greeting)", "GET / HTTP/1.1\r\n" + host + "\r\n"},
      {"GET / with query, HTTP/1.0", "GET /?a=1 HTTP/1.0\r\n\r\n"},
      {"GET // (redirect)", "GET //?a=1&b=%3C HTTP/1.1\r\n" + host + "\r\n"},
      {"GET /missing (404)", "GET /missing HTTP/1.1\r\n" + host + "\r\n"},
      {"HEAD /", "HEAD / HTTP/1.1\r\n" + host + "\r\n"},
      {"POST with a body", "POST / HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nhello"},
      {"POST chunked", "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"},
      {"Expect: 100-continue", "POST / HTTP/1.1\r\n" + host + "Content-Length: 5\r\nExpect: 100-continue\r\n\r\n"},
      {"three pipelined", "GET / HTTP/1.1\r\n" + host + "\r\nHEAD / HTTP/1.1\r\n" + host +
                              "\r\nGET // HTTP/1.1\r\n" + host + "\r\n"},
      {"malformed request line (400)", "GET/ HTTP/1.1\r\n" + host + "\r\n"},
      {"header without colon (400)", "GET / HTTP/1.1\r\n" + host + "NoColon\r\n\r\n"},
      {"bad chunk size (400)", "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\nzz\r\n"},
      {"bad percent escape (400)", "GET /%zz HTTP/1.1\r\n" + host + "\r\n"},
      {"HTTP/2.0 (505)", "GET / HTTP/2.0\r\n" + host + "\r\n"},
      {"truncated head (400)", "GET / HTTP/1.1\r\nHost: h\r\nAccept: te"},
      {"head over the limit (431)", "GET / HTTP/1.1\r\n" + host + "X: " + std::string((1 << 20) + 1000, 'v') +
                                        "\r\n\r\n"},
      {"many fields", "GET / HTTP/1.1\r\n" + host + [] {
         std::string fields;
         for (int i = 0; i < 2000; ++i) fields += "X-F" + std::to_string(i) + ": v\r\n";
         return fields;
       }() + "\r\n"},
      {"failing handler (500)", "GET /fail HTTP/1.1\r\n" + host + "\r\n"},
  };
}

// Fills the stack below the caller's frame with the pattern, top down, so
// that on Windows each page is committed in order through its guard page.
[[gnu::noinline]] void paintBelow(std::uintptr_t top) {
  auto* p = reinterpret_cast<volatile unsigned char*>(top);
  for (std::size_t i = 1; i <= kPaintedBytes; ++i) p[-static_cast<std::ptrdiff_t>(i)] = kPattern;
}

// Bytes below `top` that something wrote to since the painting.
[[gnu::noinline]] std::size_t touchedBelow(std::uintptr_t top) {
  auto* p = reinterpret_cast<const volatile unsigned char*>(top);
  for (std::size_t depth = kPaintedBytes; depth > 0; --depth) {
    if (p[-static_cast<std::ptrdiff_t>(depth)] != kPattern) return depth;
  }
  return 0;
}

// Sends the request, half-closes, and reads until the server closes.
void actAsClient(unsigned short port, const std::string& request) {
  boost::asio::io_context context;
  tcp::socket socket(context);
  boost::system::error_code error;
  socket.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port}, error);
  if (error) return;
  boost::asio::write(socket, boost::asio::buffer(request), error);
  socket.shutdown(tcp::socket::shutdown_send, error);
  std::string answer;
  boost::asio::read(socket, boost::asio::dynamic_buffer(answer), error);
}

// One connection served on this thread; the depth its serving reached.
[[gnu::noinline]] std::size_t measure(tcp::acceptor& acceptor, const std::shared_ptr<boost::asio::io_context>& context,
                                      const std::shared_ptr<const hx::http::Engine>& engine,
                                      const std::string& request) {
  std::thread client(actAsClient, acceptor.local_endpoint().port(), request);
  tcp::socket socket(*context);
  acceptor.accept(socket);
  const auto top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) - kPaintMargin;
  paintBelow(top);
  hx::http::serveConnection(std::move(socket), engine, context, [](std::string_view) {});
  const std::size_t used = touchedBelow(top) + kPaintMargin;
  client.join();
  return used;
}

// The table goes to the standard output as it was; the endpoint's own
// lines (its request log, the failure report) go to the null device
// through the descriptors 1 and 2, as they would in the program.
std::FILE* tableOutput() {
#ifdef _WIN32
  std::FILE* table = _fdopen(_dup(1), "w");
  const int null = _open("NUL", _O_WRONLY);
  _dup2(null, 1);
  _dup2(null, 2);
#else
  std::FILE* table = fdopen(dup(1), "w");
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  dup2(null, 2);
#endif
  return table;
}

}  // namespace

int main() {
  auto context = std::make_shared<boost::asio::io_context>();
  tcp::acceptor acceptor(*context, {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
  auto engine = hx::http::makeDefaultEngine();
  engine->handle("GET", "/fail", [](hx::http::Context&) { throw std::runtime_error("handler failed"); });

  std::FILE* table = tableOutput();
  std::fprintf(table, "%-32s %12s\n", "request", "stack bytes");
  std::size_t deepest = 0;
  std::thread([&] {
    for (const Case& c : cases()) {
      const std::size_t used = measure(acceptor, context, engine, c.request);
      deepest = std::max(deepest, used);
      std::fprintf(table, "%-32s %12zu\n", c.name, used);
    }
  }).join();
  std::fprintf(table, "%-32s %12zu  (%zu-bit build; add the thread's start, about 1 KB)\n", "deepest", deepest,
               sizeof(void*) * 8);
  std::fclose(table);
  return 0;
}
