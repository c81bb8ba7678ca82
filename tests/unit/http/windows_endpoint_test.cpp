// The endpoint built for Windows, on Winsock: it serves, it answers HEAD
// "/" with headers only, it gives way to a socket that holds its port, and
// its connection threads take little address space.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "http/connection.h"
#include "http/http_server.h"
#include "http/listener.h"
#include "log/logger.h"
#include "platform/thread_names.h"
#include "../platform/win32_stack_reservation.h"

namespace hx::http {
namespace {

using tcp = boost::asio::ip::tcp;

// Sends one request that asks for the connection to close, and returns
// everything the server wrote before closing it.
std::string askOnce(unsigned short port, const std::string& request) {
  boost::asio::io_context context;
  tcp::socket socket(context);
  socket.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port});
  boost::asio::write(socket, boost::asio::buffer(request));
  std::string answer;
  boost::system::error_code error;
  boost::asio::read(socket, boost::asio::dynamic_buffer(answer), error);
  return answer;
}

unsigned short startServer(std::shared_ptr<Engine> engine = makeDefaultEngine([](std::string_view) {})) {
  auto listener = Listener::open("127.0.0.1:0");
  if (!listener) return 0;
  const unsigned short port = listener->port();
  std::thread([listener = std::move(*listener), engine]() mutable { listener.run(engine, writeStandardError); })
      .detach();
  return port;
}

using hx::testing::reservedStackOfThisThread;

bool underWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// What the system makes of a reservation: Windows rounds it up to its 64 KiB
// allocation granularity, wine reserves at least 1 MiB for any thread.
std::size_t systemReservationFor(std::size_t asked) {
  constexpr std::size_t kGranularity = 64 * 1024;
  const std::size_t rounded = (asked + kGranularity - 1) / kGranularity * kGranularity;
  return underWine() ? std::max<std::size_t>(rounded, 1024 * 1024) : rounded;
}

class CapturedRecords : public Writer {
 public:
  WriteResult Write(std::string_view record) override {
    records.emplace_back(record);
    return {record.size(), {}};
  }
  std::vector<std::string> records;
};

TEST(WindowsEndpoint, ServesTheGreeting) {
  const unsigned short port = startServer();
  ASSERT_NE(port, 0);
  const std::string answer = askOnce(port, "GET /?x=1 HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
  EXPECT_NE(answer.find("Content-Type: text/plain; charset=utf-8\r\n"), std::string::npos) << answer;
  EXPECT_NE(answer.find("Content-Length: 11\r\n"), std::string::npos) << answer;
  EXPECT_NE(answer.find("Date: "), std::string::npos) << answer;
  EXPECT_TRUE(answer.ends_with("\r\n\r\n" + std::string(kGreeting))) << answer;
}

TEST(WindowsEndpoint, HeadOfRootIsNotFoundWithHeadersOnly) {
  const unsigned short port = startServer();
  ASSERT_NE(port, 0);
  const std::string answer = askOnce(port, "HEAD / HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 404 Not Found\r\n")) << answer;
  EXPECT_NE(answer.find("Content-Length: 18\r\n"), std::string::npos) << answer;
  EXPECT_TRUE(answer.ends_with("\r\n\r\n")) << answer;
}

// Well below the executable's default of 2 MiB, which every connection
// thread took before and which limited a 32-bit process to about a thousand
// open connections.
TEST(WindowsEndpoint, ConnectionThreadsReserveASmallStackAndCarryTheirName) {
  auto engine = makeDefaultEngine([](std::string_view) {});
  engine->handle("GET", "/thread", [](Context& context) {
    const char* name = nameOfThread(currentThreadId());
    context.answer(200, "text/plain", std::to_string(reservedStackOfThisThread()) + " " + (name ? name : "(none)"));
  });
  const unsigned short port = startServer(engine);
  ASSERT_NE(port, 0);
  const std::string answer = askOnce(port, "GET /thread HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
  const std::string expected = std::to_string(systemReservationFor(kConnectionThread.stackReservation)) + " HTTP connection";
  EXPECT_TRUE(answer.ends_with("\r\n\r\n" + expected)) << answer;
}

TEST(WindowsEndpoint, PortHeldByAnotherSocketReturnsAfterOneRecord) {
  boost::asio::io_context context;
  tcp::acceptor holder(context);
  holder.open(tcp::v4());
  holder.bind({boost::asio::ip::make_address_v4("127.0.0.1"), 0});
  holder.listen();
  const unsigned short port = holder.local_endpoint().port();

  static CapturedRecords records;  // appLog keeps pointing here
  appLog.SetOutput(&records);
  doStartHttpServer("127.0.0.1:" + std::to_string(port));
  ASSERT_EQ(records.records.size(), 1u);
  EXPECT_NE(records.records[0].find(kStartFailure), std::string::npos) << records.records[0];
}

}  // namespace
}  // namespace hx::http
