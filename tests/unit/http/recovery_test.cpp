// A handler that fails: the recovery stage answers 500 with no body, reports
// on the failure stream, and the server goes on.

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <cctype>
#include <stdexcept>

#include "http/http_server.h"
#include "raw_client.h"
#include "test_server.h"

namespace hx::http::testing {
namespace {

std::string get(std::string_view target) { return "GET " + std::string(target) + " HTTP/1.1\r\nHost: h\r\n\r\n"; }

// Four routes fail in different ways: a standard exception, a thrown int, an exception after the
// response was partly filled in, and a Boost system_error carrying broken_pipe.
ServerUnderTest serverWithFailingRoutes() {
  return startServer([](Engine& engine) {
    engine.handle("GET", "/throws", [](Context&) { throw std::runtime_error("disk on fire"); });
    engine.handle("GET", "/throws-anything", [](Context&) { throw 42; });
    engine.handle("GET", "/half-written", [](Context& context) {
      context.answer(200, "text/plain", "partial");
      context.response.headers.emplace_back("X-Half", "1");
      throw std::logic_error("changed its mind");
    });
    engine.handle("GET", "/peer-gone",
                  [](Context&) { throw boost::system::system_error(boost::asio::error::broken_pipe); });
  });
}

class Recovery : public ::testing::TestWithParam<const char*> {};

// For each path in the instantiation, the 500 must have an empty body, Content-Length 0, no
// Content-Type and none of the fields the handler set before throwing. The same connection must
// then serve the next request.
TEST_P(Recovery, FailureBecomes500WithoutBodyAndServingGoesOn) {
  const ServerUnderTest server = serverWithFailingRoutes();
  const std::string path = GetParam();
  {
    RawClient client(server.port);
    client.send(get(path));
    const auto answer = client.read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 500u);
    EXPECT_EQ(answer->body, "");
    EXPECT_EQ(answer->header("Content-Length"), "0");
    EXPECT_EQ(answer->header("Content-Type"), std::nullopt);
    EXPECT_EQ(answer->header("X-Half"), std::nullopt);
    // The connection itself is fine and stays in use.
    client.send(get("/"));
    const auto next = client.read();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->body, kGreeting);
  }
  const auto other = roundTrip(server.port, get("/"));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->body, kGreeting);

  // Exactly one report is expected for the one failing request, naming its method and path and the
  // status 500.
  const auto reports = server.failureReports->lines();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("GET " + path), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find("500"), std::string::npos) << reports[0];
  const auto lines = server.requestLog->lines();
  // Three lines are expected: the failed request, then the two greeting requests; the failed one
  // is logged with 500.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("| 500 |"), std::string::npos) << lines[0];
}

// "/peer-gone" is not listed because it expects no answer at all; BrokenConnectionGetsNo500 covers
// it.
INSTANTIATE_TEST_SUITE_P(Handlers, Recovery, ::testing::Values("/throws", "/throws-anything", "/half-written"),
                         [](const auto& info) {
                           // Builds the test name from the path's letters and digits only, so
                           // "/throws-anything" becomes "throwsanything".
                           std::string name;
                           for (const char* c = info.param; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

TEST(RecoveryReport, NamesTheFailure) {
  const ServerUnderTest server = serverWithFailingRoutes();
  ASSERT_EQ(roundTrip(server.port, get("/throws"))->status, 500u);
  const auto reports = server.failureReports->lines();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("disk on fire"), std::string::npos) << reports[0];
  // Each report must end with its own line end.
  EXPECT_EQ(reports[0].back(), '\n');
}

// A broken_pipe thrown by a handler counts as a dead connection: the server closes it without
// writing, yet still files one report, and that report does not mention 500.
TEST(RecoveryReport, BrokenConnectionGetsNo500) {
  const ServerUnderTest server = serverWithFailingRoutes();
  RawClient client(server.port);
  client.send(get("/peer-gone"));
  EXPECT_TRUE(client.readsEndOfStream()) << "something was written to a broken connection";
  EXPECT_EQ(roundTrip(server.port, get("/"))->body, kGreeting);
  ASSERT_EQ(server.failureReports->lines().size(), 1u);
  EXPECT_EQ(server.failureReports->lines()[0].find("500"), std::string::npos);
}

}  // namespace
}  // namespace hx::http::testing
