// The endpoint's small pieces, each a table of cases.

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>
#include <boost/beast/http/error.hpp>

#include "http/answer_writer.h"
#include "http/clock_text.h"
#include "http/engine.h"
#include "http/listener.h"
#include "http/recovery.h"
#include "http/request_target.h"

namespace hx::http {
namespace {

// Each next() doubles the wait, starting at 5 ms and capped at 1000 ms: 640 doubled would be 1280,
// so the ninth call gives 1000 and every later call stays there; reset() makes the next call 5
// again.
TEST(AcceptBackoff, DoublesFrom5MsUpTo1SecondAndStartsOverAfterReset) {
  AcceptBackoff backoff;
  const int expected[] = {5, 10, 20, 40, 80, 160, 320, 640, 1000, 1000, 1000};
  for (int ms : expected) EXPECT_EQ(backoff.next().count(), ms);
  backoff.reset();
  EXPECT_EQ(backoff.next().count(), 5);
}

// Accept errors worth waiting out are descriptor or buffer exhaustion, an incoming connection
// aborted before it was taken, an interruption, and try-again.
TEST(SocketErrors, TemporaryAcceptFailures) {
  namespace e = boost::asio::error;
  for (const auto& error :
       {make_error_code(e::no_descriptors), make_error_code(e::no_buffer_space), make_error_code(e::connection_aborted),
        make_error_code(e::interrupted), make_error_code(e::try_again),
        make_error_code(boost::system::errc::too_many_files_open_in_system)})
    EXPECT_TRUE(isTemporaryAcceptError(error)) << error.message();
  // These errors count as permanent; invalid_argument is the EINVAL that, in the listener tests,
  // ends a run once the listening socket is shut down.
  for (const auto& error : {make_error_code(e::bad_descriptor), make_error_code(e::invalid_argument),
                            make_error_code(e::operation_not_supported), make_error_code(e::access_denied)})
    EXPECT_FALSE(isTemporaryAcceptError(error)) << error.message();
}

// connection_aborted appears both here and among the temporary accept errors; the two checks are
// independent.
TEST(SocketErrors, BrokenConnections) {
  namespace e = boost::asio::error;
  for (const auto& error : {make_error_code(e::broken_pipe), make_error_code(e::connection_reset),
                            make_error_code(e::connection_aborted), make_error_code(e::eof)})
    EXPECT_TRUE(isBrokenConnection(error)) << error.message();
  // A Beast parse error such as bad_target is not a broken connection, and neither is running out
  // of memory.
  for (const auto& error : {make_error_code(e::no_memory), make_error_code(e::invalid_argument),
                            make_error_code(boost::beast::http::error::bad_target)})
    EXPECT_FALSE(isBrokenConnection(error)) << error.message();
}

// Holds the target as received, whether parsing should succeed, and the decoded path and raw query
// expected when it does.
struct TargetCase {
  std::string_view target;
  bool valid;
  std::string path;
  std::string_view query;
};

// The path is percent-decoded while the query stays raw ("b=%20" is kept), and '+' in the path is
// not made a space. Absolute form drops scheme and authority, leaving "/" when nothing follows.
// "*" and the authority form pass through as the path. Any '%' not followed by two hex digits
// fails.
TEST(RequestTarget, SplitsAndDecodes) {
  const TargetCase cases[] = {
      {"/", true, "/", ""},
      {"/?a=1&b=%20", true, "/", "a=1&b=%20"},
      {"/%2F", true, "//", ""},
      {"/a%20b%e7%a6%be?x", true, "/a b\xe7\xa6\xbe", "x"},
      {"/a+b", true, "/a+b", ""},
      {"/?", true, "/", ""},
      {"http://127.0.0.1:1888/x?y", true, "/x", "y"},
      {"http://127.0.0.1:1888", true, "/", ""},
      {"http://127.0.0.1:1888?q", true, "/", "q"},
      {"http://127.0.0.1:1888//", true, "//", ""},
      {"*", true, "*", ""},
      {"127.0.0.1:1888", true, "127.0.0.1:1888", ""},
      {"/%zz", false, "", ""},
      {"/%2", false, "", ""},
      {"/%", false, "", ""},
      {"/%%41", false, "", ""},
  };
  for (const auto& c : cases) {
    RequestTarget parsed;
    const bool valid = parseRequestTarget(c.target, parsed);
    EXPECT_EQ(valid, c.valid) << c.target;
    // Path and query are compared only when both sides agree the target is valid; a disagreement
    // about validity is already reported by the line above.
    if (!valid || !c.valid) continue;
    EXPECT_EQ(parsed.path, c.path) << c.target;
    EXPECT_EQ(parsed.query, c.query) << c.target;
  }
}

// Builds a sys_seconds from seconds since the epoch. The cases cover the epoch itself, a leap day,
// and 2223376496, which is beyond the signed 32-bit range, so the formatter must not narrow the
// time to 32 bits.
TEST(ClockText, HttpDateIsImfFixdate) {
  const auto at = [](long long seconds) { return std::chrono::sys_seconds{std::chrono::seconds{seconds}}; };
  EXPECT_EQ(formatHttpDate(at(784111777)), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(formatHttpDate(at(0)), "Thu, 01 Jan 1970 00:00:00 GMT");
  EXPECT_EQ(formatHttpDate(at(951782400)), "Tue, 29 Feb 2000 00:00:00 GMT");
  EXPECT_EQ(formatHttpDate(at(2223376496)), "Fri, 15 Jun 2040 12:34:56 GMT");
}

// The target is escaped for HTML inside the href: double and single quotes become &#34; and &#39;,
// and <, > and & become named entities. The link text is the status's reason phrase.
TEST(Redirect, BodyLinksTheEscapedTargetThenTheStatusText) {
  EXPECT_EQ(redirectBody("/", 301), "<a href=\"/\">Moved Permanently</a>.\n");
  EXPECT_EQ(redirectBody("/?a=\"<'&'>\"", 307),
            "<a href=\"/?a=&#34;&lt;&#39;&amp;&#39;&gt;&#34;\">Temporary Redirect</a>.\n");
}

// Each case pairs a response with framing values (HTTP version as 10 or 11, whether to keep the
// connection, whether to leave out the body, the date text) and the exact bytes expected.
TEST(AnswerWriter, FramesEachKindOfAnswer) {
  constexpr std::string_view kDate = "Sun, 06 Nov 1994 08:49:37 GMT";
  Response greeting;
  greeting.contentType = "text/plain; charset=utf-8";
  greeting.body = "Hi hexizhou";
  Response redirect;
  redirect.status = 301;
  redirect.contentType = "text/html; charset=utf-8";
  redirect.body = "<a href=\"/\">Moved Permanently</a>.\n";
  redirect.headers.emplace_back("Location", "/");
  Response failure;
  failure.status = 500;
  Response notFound;
  notFound.status = 404;
  notFound.contentType = "text/plain";
  notFound.body = "404 page not found";

  struct Case {
    const Response& response;
    AnswerFraming framing;
    std::string expected;
  };
  // A Connection field appears only when persistence differs from the version's default: close on
  // 1.1, keep-alive on 1.0. Fields come in a fixed order: Content-Length, Content-Type (left out
  // when empty, as for the 500), Date, then the response's own fields. With the third framing
  // value set, the 404 keeps Content-Length 18 but sends no body.
  const Case cases[] = {
      {greeting,
       {11, true, false, kDate},
       "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nContent-Type: text/plain; charset=utf-8\r\n"
       "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\nHi hexizhou"},
      {greeting,
       {11, false, false, kDate},
       "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nContent-Type: text/plain; charset=utf-8\r\n"
       "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\nConnection: close\r\n\r\nHi hexizhou"},
      {greeting,
       {10, true, false, kDate},
       "HTTP/1.0 200 OK\r\nContent-Length: 11\r\nContent-Type: text/plain; charset=utf-8\r\n"
       "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\nConnection: keep-alive\r\n\r\nHi hexizhou"},
      {greeting,
       {10, false, false, kDate},
       "HTTP/1.0 200 OK\r\nContent-Length: 11\r\nContent-Type: text/plain; charset=utf-8\r\n"
       "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\nHi hexizhou"},
      {notFound,
       {11, true, true, kDate},
       "HTTP/1.1 404 Not Found\r\nContent-Length: 18\r\nContent-Type: text/plain\r\n"
       "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\n"},
      {redirect,
       {11, true, false, kDate},
       "HTTP/1.1 301 Moved Permanently\r\nContent-Length: 35\r\nContent-Type: text/html; charset=utf-8\r\n"
       "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\nLocation: /\r\n\r\n<a href=\"/\">Moved Permanently</a>.\n"},
      {failure,
       {11, true, false, kDate},
       "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\n"},
  };
  // appendAnswer adds to what the string already holds, so the "kept|" prefix must survive in
  // front of the answer.
  for (const auto& c : cases) {
    std::string out = "kept|";
    appendAnswer(out, c.response, c.framing);
    EXPECT_EQ(out, "kept|" + c.expected);
  }
}

// Routing of an engine with a route of its own beside the defaults' shape.
TEST(Engine, StagesWrapRoutesAndNotFoundButNotRedirects) {
  Engine engine;
  std::vector<std::string> seen;
  // The stage records once on entry and again after next() returns, so the "out" entry shows the
  // status that the route or the not-found answer set.
  engine.use([&seen](Context& context) {
    seen.push_back("in " + std::string(context.request.path));
    context.next();
    seen.push_back("out " + std::to_string(context.response.status));
  });
  engine.handle("GET", "/", [](Context& context) { context.answer(200, "text/plain", "root"); });
  engine.handle("POST", "/form/", [](Context& context) { context.answerEmpty(204); });

  struct Case {
    std::string_view method, path, query;
    unsigned status;
    std::string body;
    std::string location;
    std::vector<std::string> seen;
  };
  // Redirects for a doubled slash or a missing trailing slash skip the stages (seen stays empty).
  // GET "//" with query a=1 gets a 301 to "/?a=1", and POST "/form" gets a 307 to "/form/". HEAD
  // "/" gets 404 because only GET is registered for it, and a wrong method on a known path also
  // gets 404.
  const Case cases[] = {
      {"GET", "/", "", 200, "root", "", {"in /", "out 200"}},
      {"GET", "//", "a=1", 301, "<a href=\"/?a=1\">Moved Permanently</a>.\n", "/?a=1", {}},
      {"GET", "/x", "", 404, "404 page not found", "", {"in /x", "out 404"}},
      {"HEAD", "/", "", 404, "404 page not found", "", {"in /", "out 404"}},
      {"POST", "/form/", "", 204, "", "", {"in /form/", "out 204"}},
      {"POST", "/form", "", 307, "", "/form/", {}},
      {"PUT", "/form/", "", 404, "404 page not found", "", {"in /form/", "out 404"}},
  };
  for (const auto& c : cases) {
    seen.clear();
    Response response;
    // The request is built in this order: method, path, query, client address.
    engine.serve({c.method, c.path, c.query, "127.0.0.1"}, response);
    EXPECT_EQ(response.status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(response.body, c.body) << c.method << " " << c.path;
    // Only the first field is read as the Location; in these cases only the redirects carry a
    // field at all.
    const std::string location = response.headers.empty() ? "" : response.headers[0].second;
    EXPECT_EQ(location, c.location) << c.method << " " << c.path;
    EXPECT_EQ(seen, c.seen) << c.method << " " << c.path;
  }
}

}  // namespace
}  // namespace hx::http
