#pragma once
// Running endpoints for the tests: a real listener on a free loopback port,
// serving the endpoint's engine on a thread of its own, with the request log
// and the failure reports caught in memory.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "http/engine.h"
#include "http/request_logger.h"
#include "log/writer.h"

namespace hx::http::testing {

// Lines from any number of connection threads, in the order they came.
class CapturedLines {
 public:
  void add(std::string_view line);
  std::vector<std::string> lines() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A sink that keeps `lines` alive for as long as the sink is used.
LineSink into(std::shared_ptr<CapturedLines> lines);

struct ServerUnderTest {
  unsigned short port = 0;
  std::shared_ptr<CapturedLines> requestLog = std::make_shared<CapturedLines>();
  std::shared_ptr<CapturedLines> failureReports = std::make_shared<CapturedLines>();
};

// The endpoint's own engine (makeDefaultEngine) plus whatever `addRoutes`
// adds, served on 127.0.0.1 at a port the system picks. The server runs until
// the test process ends: it has no stop.
ServerUnderTest startServer(const std::function<void(Engine&)>& addRoutes = {});

// Records that reach appLog while it points here.
class CapturedRecords : public Writer {
 public:
  WriteResult Write(std::string_view record) override;
  std::vector<std::string> records() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> records_;
};

// A loopback port that was free a moment ago.
unsigned short freePort();
// The descriptor of this process's socket listening on 127.0.0.1:port; -1
// when there is none.
int findListeningSocket(unsigned short port);
// The number of threads of this process, from /proc.
int threadCount();

}  // namespace hx::http::testing
