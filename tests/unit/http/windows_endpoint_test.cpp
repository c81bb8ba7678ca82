// The endpoint built for Windows, on Winsock: it serves, it answers HEAD
// "/" with headers only, and it gives way to a socket that holds its port.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "http/http_server.h"
#include "http/listener.h"
#include "log/logger.h"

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

unsigned short startServer() {
  auto listener = Listener::open("127.0.0.1:0");
  if (!listener) return 0;
  const unsigned short port = listener->port();
  std::thread([listener = std::move(*listener)]() mutable {
    listener.run(makeDefaultEngine([](std::string_view) {}), writeStandardError);
  }).detach();
  return port;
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
