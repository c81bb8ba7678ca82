// Starting, holding and losing the listening socket.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "http/connection.h"
#include "http/http_server.h"
#include "http/listener.h"
#include "log/logger.h"
#include "platform/thread_names.h"
#include "raw_client.h"
#include "test_server.h"

namespace hx::http::testing {
namespace {

using namespace std::chrono_literals;

std::string get(std::string_view target) { return "GET " + std::string(target) + " HTTP/1.1\r\nHost: h\r\n\r\n"; }

// Points appLog at a fresh capture for the length of a test.
class AppLogCapture {
 public:
  AppLogCapture() { appLog.SetOutput(records_.get()); }
  ~AppLogCapture() { appLog.SetOutput(records_.release()); }  // appLog may still write; keep it alive
  std::vector<std::string> records() const { return records_->records(); }

 private:
  std::unique_ptr<CapturedRecords> records_ = std::make_unique<CapturedRecords>();
};

// Another process listening on 127.0.0.1:port until the object goes.
class PortHolder {
 public:
  explicit PortHolder(unsigned short port) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(port);
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      const char ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 1) == 0;
      (void)!::write(ready[1], &ok, 1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char ok = 0;
    held_ = ::read(ready[0], &ok, 1) == 1 && ok;
    ::close(ready[0]);
  }
  ~PortHolder() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

bool mentionsFailure(const std::string& record) { return record.find(kStartFailure) != std::string::npos; }

TEST(DoStartHttpServer, PortHeldByAnotherProcessReturnsAfterOneRecord) {
  const unsigned short port = freePort();
  PortHolder holder(port);
  ASSERT_TRUE(holder.held());
  AppLogCapture log;

  doStartHttpServer("127.0.0.1:" + std::to_string(port));

  const auto records = log.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(mentionsFailure(records[0])) << records[0];
  EXPECT_NE(records[0].find("info"), std::string::npos) << records[0];
  EXPECT_EQ(findListeningSocket(port), -1) << "a socket was left open";
}

TEST(DoStartHttpServer, UnusableAddressReturnsAfterOneRecord) {
  AppLogCapture log;
  doStartHttpServer("localhost:1888");
  const auto records = log.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(mentionsFailure(records[0])) << records[0];
}

TEST(DoStartHttpServer, AcceptFailingForGoodEndsTheRunWithOneRecord) {
  AppLogCapture log;
  const unsigned short port = freePort();
  auto run = std::async(std::launch::async, [port] { doStartHttpServer("127.0.0.1:" + std::to_string(port)); });
  int fd = -1;
  for (int attempt = 0; attempt < 500 && fd < 0; ++attempt) {
    fd = findListeningSocket(port);
    if (fd < 0) std::this_thread::sleep_for(10ms);
  }
  ASSERT_GE(fd, 0);
  ASSERT_EQ(roundTrip(port, get("/"))->body, kGreeting);
  EXPECT_TRUE(log.records().empty());

  // Shutting the listening socket down makes accept fail with EINVAL, a
  // failure that no waiting cures.
  ::shutdown(fd, SHUT_RDWR);
  ASSERT_EQ(run.wait_for(30s), std::future_status::ready);
  const auto records = log.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(mentionsFailure(records[0])) << records[0];
}

TEST(Listener, BindsWithoutAddressReuse) {
  const ServerUnderTest server = startServer();
  const int fd = findListeningSocket(server.port);
  ASSERT_GE(fd, 0);
  int reuse = -1;
  socklen_t size = sizeof reuse;
  ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, &size), 0);
  EXPECT_EQ(reuse, 0);
  // And the port is refused to a second listener.
  EXPECT_FALSE(Listener::open("127.0.0.1:" + std::to_string(server.port)));
}

TEST(Listener, RunsOutOfDescriptorsWaitsAndServesAfterwards) {
  const ServerUnderTest server = startServer();
  ASSERT_EQ(roundTrip(server.port, get("/"))->status, 200u);
  // The sockets of both clients exist before descriptors run out.
  RawClient first(server.port, "127.0.0.1", RawClient::kLater);
  RawClient second(server.port, "127.0.0.1", RawClient::kLater);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);

  // No descriptor is left below the limit. The listener, already waiting in
  // accept, has one set aside: the first client gets it, and from then on
  // accept fails with EMFILE while the second client waits in the backlog.
  const int lowestFree = ::open("/dev/null", O_RDONLY);
  ::close(lowestFree);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  const bool connected = first.connect() && second.connect();
  std::this_thread::sleep_for(300ms);  // several failed accepts, each waited out
  ::setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_TRUE(connected);

  for (RawClient* client : {&first, &second}) {
    client->send(get("/"));
    const auto answer = client->read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, kGreeting);
  }
  EXPECT_TRUE(server.failureReports->lines().empty());
}

TEST(Listener, ConnectionThreadsEndWithTheirConnections) {
  const ServerUnderTest server = startServer();
  // The listener's thread is running already; threads of connections that
  // earlier tests closed may still be on their way out.
  int idle = threadCount();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::this_thread::sleep_for(20ms);
    if (threadCount() == idle) break;
    idle = threadCount();
  }

  constexpr int kClients = 64;
  {
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < kClients; ++i) {
      clients.push_back(std::make_unique<RawClient>(server.port));
      clients.back()->send(get("/"));
    }
    for (auto& client : clients) ASSERT_TRUE(client->read());
    EXPECT_EQ(threadCount(), idle + kClients) << "one thread per open connection";
  }
  for (int attempt = 0; attempt < 1000 && threadCount() > idle; ++attempt) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(threadCount(), idle);
}

TEST(Listener, ConnectionThreadsHaveASmallStackAndTheirName) {
  // Answers, from the connection's own thread, its stack size and name.
  const ServerUnderTest server = startServer([](Engine& engine) {
    engine.handle("GET", "/thread", [](Context& context) {
      pthread_attr_t attributes;
      std::size_t stack = 0;
      if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
      }
      const char* name = nameOfThread(currentThreadId());
      context.answer(200, "text/plain", std::to_string(stack) + " " + (name ? name : "(none)"));
    });
  });
  const auto answer = roundTrip(server.port, get("/thread"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, std::to_string(kConnectionThread.stackReservation) + " HTTP connection");
}

struct AddressCase {
  const char* text;
  bool valid;
};

TEST(ListenAddress, OnlyIpv4AddressAndPort) {
  const AddressCase cases[] = {
      {"127.0.0.1:1888", true}, {"127.0.0.1:0", true},      {"0.0.0.0:65535", true},    {"localhost:1888", false},
      {"127.0.0.1", false},     {"127.0.0.1:", false},      {"127.0.0.1:65536", false}, {"127.0.0.1:-1", false},
      {"127.0.0.1:18a", false}, {":1888", false},           {"[::1]:1888", false},      {"::1:1888", false},
      {"127.1:1888", false},    {"127.0.0.1:+1888", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(parseListenAddress(text).has_value(), valid) << text;

  const auto endpoint = parseListenAddress("127.0.0.1:1888");
  ASSERT_TRUE(endpoint);
  EXPECT_EQ(endpoint->port(), 1888);
  EXPECT_EQ(endpoint->address().to_string(), "127.0.0.1");
}

}  // namespace
}  // namespace hx::http::testing
