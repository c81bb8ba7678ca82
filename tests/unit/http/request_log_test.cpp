// The request log: one line per routed or not-found request, in one write,
// none for a redirect or a request the parser rejected.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "http/http_server.h"
#include "http/request_logger.h"
#include "raw_client.h"
#include "test_server.h"

namespace hx::http::testing {
namespace {

using namespace std::chrono_literals;

// A whole line: local time, status, duration, client, method, quoted path.
std::regex linePattern(const std::string& status, const std::string& methodAndPath) {
  // Matches a date and time, the status, and a duration with three decimals in s, ms or µs (or
  // whole ns), then the loopback client and methodAndPath. The caller must already have escaped
  // methodAndPath for regex use. The match ends at the line's newline.
  return std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \| )" + status +
                    R"( \| \d+(\.\d{3}(s|ms|µs)|ns) \| 127\.0\.0\.1 \| )" + methodAndPath + "\n");
}

std::string get(std::string_view target) { return "GET " + std::string(target) + " HTTP/1.1\r\nHost: h\r\n\r\n"; }

// Six requests go over one connection and five of them are logged; the parser-rejected requests
// that follow each use a connection of their own and are not logged.
TEST(RequestLog, OneLinePerRoutedOrNotFoundRequestOnly) {
  const ServerUnderTest server = startServer();
  {
    RawClient client(server.port);
    client.send(get("/?a=1"));
    ASSERT_TRUE(client.read());
    client.send(get("//"));  // redirect: not logged
    ASSERT_TRUE(client.read());
    client.send(get("/nope?q=1"));
    ASSERT_TRUE(client.read());
    // A POST with a body to the GET-only "/" is logged as 404, and its two body bytes must be
    // consumed so that the next request on this connection parses.
    client.send("POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\n\r\nhi");
    ASSERT_TRUE(client.read());
    client.send("HEAD / HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_TRUE(client.read(true));
    // %0A decodes to a newline inside the path; the logger escapes it as \x0a, so one request can
    // never produce two log lines.
    client.send(get("/%0Aforged"));  // a decoded line end stays inside the line
    ASSERT_TRUE(client.read());
  }
  // Rejected by the parser: not logged.
  ASSERT_EQ(roundTrip(server.port, "GET/ HTTP/1.1\r\n\r\n")->status, 400u);
  // An unsupported HTTP version is answered 505 before any routing.
  ASSERT_EQ(roundTrip(server.port, "GET / HTTP/3.0\r\nHost: h\r\n\r\n")->status, 505u);
  // A broken percent escape is rejected as 400 before routing, so no line is written.
  ASSERT_EQ(roundTrip(server.port, get("/%g0"))->status, 400u);
  // Nor is a request hidden in the body of one the parser cannot frame.
  ASSERT_EQ(roundTrip(server.port, "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked, identity\r\n\r\n" +
                                       get("/smuggled"))
                ->status,
            400u);
  // The line of a request is written before its answer is, so this last
  // answer means every line before it is in.
  ASSERT_EQ(roundTrip(server.port, get("/"))->status, 200u);

  const auto lines = server.requestLog->lines();
  // The lines follow request order: the redirect is missing and the rejected requests add nothing.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_TRUE(std::regex_match(lines[0], linePattern("200", R"(GET "/\?a=1")"))) << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], linePattern("404", R"(GET "/nope\?q=1")"))) << lines[1];
  EXPECT_TRUE(std::regex_match(lines[2], linePattern("404", R"(POST "/")"))) << lines[2];
  EXPECT_TRUE(std::regex_match(lines[3], linePattern("404", R"(HEAD "/")"))) << lines[3];
  // The backslash is doubled for the regex, so this matches the literal text \x0a in the line.
  EXPECT_TRUE(std::regex_match(lines[4], linePattern("404", R"(GET "/\\x0aforged")"))) << lines[4];
  EXPECT_TRUE(std::regex_match(lines[5], linePattern("200", R"(GET "/")"))) << lines[5];
}

struct LineCase {
  const char* name;
  RequestLogEntry entry;
  std::string expected;
};

// Entry fields are the time text, status, duration, client, method, path and query; the query is
// joined with '?' only when it is not empty. The Escaped path uses an explicit length of 11 so the
// final NUL byte is kept. Quotes and backslashes get a backslash, and control bytes and 0x7f
// become lowercase \xHH. UTF-8 bytes are written unchanged.
const LineCase kLineCases[] = {
    {"Plain",
     {"2024-05-01 12:34:56", 200, std::chrono::nanoseconds(12'345), "127.0.0.1", "GET", "/", ""},
     "2024-05-01 12:34:56 | 200 | 12.345µs | 127.0.0.1 | GET \"/\"\n"},
    {"WithQuery",
     {"2024-05-01 12:34:56", 404, std::chrono::nanoseconds(845), "127.0.0.1", "POST", "/x", "a=1&b"},
     "2024-05-01 12:34:56 | 404 | 845ns | 127.0.0.1 | POST \"/x?a=1&b\"\n"},
    {"Escaped",
     {"2024-05-01 12:34:56", 404, std::chrono::milliseconds(3), "127.0.0.1", "GET",
      std::string_view("/a\"b\\c\r\nd\x7f\0", 11), ""},
     "2024-05-01 12:34:56 | 404 | 3.000ms | 127.0.0.1 | GET \"/a\\\"b\\\\c\\x0d\\x0ad\\x7f\\x00\"\n"},
    {"Utf8KeptAsIs",
     {"2024-05-01 12:34:56", 404, std::chrono::milliseconds(1500), "127.0.0.1", "GET", "/禾溪舟", ""},
     "2024-05-01 12:34:56 | 404 | 1.500s | 127.0.0.1 | GET \"/禾溪舟\"\n"},
};

class RequestLogLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(RequestLogLine, HasTheLayout) {
  std::string line = "kept ";
  appendRequestLogLine(line, GetParam().entry);
  EXPECT_EQ(line, "kept " + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Entries, RequestLogLine, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Durations under 1000 ns are shown as whole nanoseconds; others get three decimals of the largest
// unit that fits, truncated rather than rounded (1,234,567 ns gives 1.234ms, not 1.235ms). Seconds
// are the largest unit, so 62 s reads 62.000s.
TEST(RequestLog, DurationsReadLikeClockTimes) {
  const std::pair<std::chrono::nanoseconds, const char*> cases[] = {
      {std::chrono::nanoseconds(0), "0ns"},         {std::chrono::nanoseconds(999), "999ns"},
      {std::chrono::nanoseconds(1'000), "1.000µs"}, {std::chrono::nanoseconds(1'234'567), "1.234ms"},
      {std::chrono::seconds(62), "62.000s"},
  };
  for (const auto& [duration, text] : cases) {
    std::string out;
    appendDuration(out, duration);
    EXPECT_EQ(out, text);
  }
}

// The production server writes its lines to the process's standard output.
TEST(RequestLog, DefaultSinkIsStandardOutputOneWritePerLine) {
  // Points descriptor 1 at a temporary file; stdout is flushed first so that earlier buffered
  // output does not land in the file.
  char path[] = "/tmp/hx-http-stdout-XXXXXX";
  const int file = ::mkstemp(path);
  ASSERT_GE(file, 0);
  std::fflush(stdout);
  const int savedStdout = ::dup(1);
  ::dup2(file, 1);

  const unsigned short port = freePort();
  // The server thread is detached and keeps running, holding its port, after the test ends.
  std::thread([port] { doStartHttpServer("127.0.0.1:" + std::to_string(port)); }).detach();
  std::optional<RawResponse> answer;
  // Retries until the server is listening, for up to 200 tries about 10 ms apart; descriptor 1 is
  // restored before any assertion can end the test.
  for (int attempt = 0; attempt < 200 && !answer; ++attempt) {
    answer = roundTrip(port, get("/?from=test"));
    if (!answer) std::this_thread::sleep_for(10ms);
  }
  ::dup2(savedStdout, 1);
  ::close(savedStdout);
  ::close(file);

  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, kGreeting);
  std::ifstream written(path);
  std::stringstream content;
  content << written.rdbuf();
  std::remove(path);
  // The whole file must be exactly one matching line, so nothing else reached standard output
  // while it was redirected.
  EXPECT_TRUE(std::regex_match(content.str(), linePattern("200", R"(GET "/\?from=test")"))) << content.str();
}

}  // namespace
}  // namespace hx::http::testing
