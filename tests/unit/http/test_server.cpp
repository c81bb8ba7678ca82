/*
 * Provides the test support: line and record captures guarded by mutexes, startServer, and probes
 * that read /proc for listening sockets and thread counts. startServer opens a listener on a
 * loopback port chosen by the kernel and runs it with the default engine on a detached thread. The
 * captures are held through shared pointers, so that thread can keep writing after the test that
 * started it has returned.
 */
#include "test_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "http/http_server.h"
#include "http/listener.h"

namespace hx::http::testing {

void CapturedLines::add(std::string_view line) {
  std::lock_guard lock(mutex_);
  lines_.emplace_back(line);
}

// The sink holds its own share of the capture, so the capture lives as long as any server thread
// that writes to it.
LineSink into(std::shared_ptr<CapturedLines> lines) {
  return [lines = std::move(lines)](std::string_view line) { lines->add(line); };
}

std::vector<std::string> CapturedLines::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

ServerUnderTest startServer(const std::function<void(Engine&)>& addRoutes) {
  ServerUnderTest server;
  // The sinks share their captures: the server's threads outlive the test.
  auto engine = makeDefaultEngine(into(server.requestLog), into(server.failureReports));
  if (addRoutes) addRoutes(*engine);

  // Port 0 lets the kernel choose; port() reads the bound port back, so the caller knows it before
  // the serving thread starts.
  auto listener = Listener::open("127.0.0.1:0");
  if (!listener) throw std::runtime_error(listener.error().message());
  server.port = listener->port();
  // The listener moves into the thread and the engine is shared; run() blocks for the server's
  // whole life, so the thread is never joined.
  std::thread([listener = std::move(*listener), engine, report = into(server.failureReports)]() mutable {
    listener.run(engine, report);
  }).detach();
  return server;
}

WriteResult CapturedRecords::Write(std::string_view record) {
  std::lock_guard lock(mutex_);
  records_.emplace_back(record);
  // Every write is reported as complete, with the whole size and no error.
  return {record.size(), {}};
}

std::vector<std::string> CapturedRecords::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

namespace {

sockaddr_in loopback(unsigned short port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

// Binds port 0, reads back the port the kernel chose, then closes the socket; another process
// could take that port before the caller uses it.
unsigned short freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopback(0);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Walks this process's open descriptors and returns the first IPv4 socket that is bound to the
// port and listening, or -1. Descriptors that are not sockets fail getsockname and are skipped.
// The "." and ".." entries parse as 0.
int findListeningSocket(unsigned short port) {
  DIR* dir = ::opendir("/proc/self/fd");
  int found = -1;
  while (dirent* entry = ::readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    sockaddr_in address{};
    socklen_t size = sizeof address;
    int listening = 0;
    socklen_t flagSize = sizeof listening;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0 && address.sin_family == AF_INET &&
        ntohs(address.sin_port) == port && ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flagSize) == 0 &&
        listening) {
      found = fd;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

int threadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return -1;
}

}  // namespace hx::http::testing
