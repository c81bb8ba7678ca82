// What peers see of the endpoint: every kind of request against a running
// server, through a raw socket, checked field by field.

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>

#include "http/http_server.h"
#include "raw_client.h"
#include "test_server.h"

namespace hx::http::testing {
namespace {

// Header values must match these strings exactly, including the spacing before "charset".
constexpr const char* kPlain = "text/plain";
constexpr const char* kPlainUtf8 = "text/plain; charset=utf-8";
constexpr const char* kHtmlUtf8 = "text/html; charset=utf-8";
// Copied into std::string so they can fill Case::body and be compared directly.
const std::string kGreetingText(kGreeting);
const std::string kNotFound(kNotFoundBody);

// After each answer, the connection either serves a further request or reaches end of stream.
enum class After { StaysOpen, Closes };

// One request as written to the socket and every field of the answer expected for it. Unset fields
// default to an open HTTP/1.1 connection with no Connection or Location header.
struct Case {
  const char* name = "";
  std::string request;
  unsigned status = 0;
  // Compared with the optional that header() returns, so nullopt means the header must be absent.
  std::optional<std::string> contentType = std::nullopt;  // nullopt: no such header
  std::string body;
  After after = After::StaysOpen;
  // Expected only where the server must state the connection's fate, as with close on errors or
  // keep-alive for HTTP/1.0.
  std::optional<std::string> connection = std::nullopt;  // the Connection header
  std::optional<std::string> location = std::nullopt;
  // The version on the answer's status line, which follows the request's 1.0 or 1.1.
  std::string version = "HTTP/1.1";
  // Tells the reader to stop after the headers even though Content-Length is set.
  bool head = false;          // answer has headers only
  // Without the half-close, a truncated request would leave the server waiting for the rest
  // instead of answering 400.
  bool shutdownSend = false;  // the client half-closes after sending
};

// A complete HTTP/1.1 GET with the Host header that 1.1 requires and the blank line that ends the
// head.
std::string get(std::string_view target) {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}
// The same request shape for any method or target, including invalid ones such as "BREW" or "*".
std::string request(std::string_view method, std::string_view target) {
  return std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// Beyond all that a connection may buffer (a little over its 1 MiB head
// limit), but by so little that the server reads the rest before it closes
// and no reset overtakes its answer.
const std::string kEndlessLine(1200 * 1024, 'a');
// Only the head is framed here. The body text is passed through raw, so each case writes its own
// chunk lines, last chunk and trailers.
std::string chunkedPost(std::string_view body) {
  return "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(body);
}

// clang-format off
const Case kCases[] = {
    {.name = "GetRoot", .request = get("/"), .status = 200, .contentType = kPlainUtf8, .body = kGreetingText},
    {.name = "GetRootWithQuery", .request = get("/?name=x&y=1"), .status = 200, .contentType = kPlainUtf8,
     .body = kGreetingText},
    {.name = "GetRootAbsoluteForm", .request = get("http://127.0.0.1:1888/?q"), .status = 200,
     .contentType = kPlainUtf8, .body = kGreetingText},
    {.name = "GetAbsoluteFormEmptyPath", .request = get("http://127.0.0.1:1888"), .status = 200,
     .contentType = kPlainUtf8, .body = kGreetingText},
    {.name = "GetAbsoluteFormEmptyPathQuery", .request = get("http://127.0.0.1:1888?q=1"), .status = 200,
     .contentType = kPlainUtf8, .body = kGreetingText},
    {.name = "HeadRoot", .request = request("HEAD", "/"), .status = 404, .contentType = kPlain, .body = "",
     .head = true},
    {.name = "PostRoot", .request = "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 7\r\n\r\nname=hx", .status = 404,
     .contentType = kPlain, .body = kNotFound},
    {.name = "PostRootChunked",
     .request = "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
     .status = 404, .contentType = kPlain, .body = kNotFound},
    {.name = "PutRoot", .request = request("PUT", "/"), .status = 404, .contentType = kPlain, .body = kNotFound},
    {.name = "DeleteRoot", .request = request("DELETE", "/"), .status = 404, .contentType = kPlain,
     .body = kNotFound},
    {.name = "OptionsRoot", .request = request("OPTIONS", "/"), .status = 404, .contentType = kPlain,
     .body = kNotFound},
    {.name = "OptionsStar", .request = request("OPTIONS", "*"), .status = 404, .contentType = kPlain,
     .body = kNotFound},
    {.name = "PatchRoot", .request = request("PATCH", "/"), .status = 404, .contentType = kPlain, .body = kNotFound},
    {.name = "UnknownMethod", .request = request("BREW", "/"), .status = 404, .contentType = kPlain,
     .body = kNotFound},
    {.name = "LowerCaseGet", .request = request("get", "/"), .status = 404, .contentType = kPlain,
     .body = kNotFound},
    {.name = "GetIndexHtml", .request = get("/index.html"), .status = 404, .contentType = kPlain, .body = kNotFound},
    {.name = "GetDirectory", .request = get("/x/"), .status = 404, .contentType = kPlain, .body = kNotFound},
    {.name = "GetDotSegment", .request = get("/./"), .status = 404, .contentType = kPlain, .body = kNotFound},
    {.name = "GetDoubleSlash", .request = get("//"), .status = 301, .contentType = kHtmlUtf8,
     .body = "<a href=\"/\">Moved Permanently</a>.\n", .location = "/"},
    {.name = "GetDoubleSlashQuery", .request = get("//?a=1"), .status = 301, .contentType = kHtmlUtf8,
     .body = "<a href=\"/?a=1\">Moved Permanently</a>.\n", .location = "/?a=1"},
    {.name = "GetDoubleSlashQueryEscaped", .request = get("//?a=1&b=%3C"), .status = 301,
     .contentType = kHtmlUtf8, .body = "<a href=\"/?a=1&amp;b=%3C\">Moved Permanently</a>.\n",
     .location = "/?a=1&b=%3C"},
    {.name = "GetEncodedDoubleSlash", .request = get("/%2F"), .status = 301, .contentType = kHtmlUtf8,
     .body = "<a href=\"/\">Moved Permanently</a>.\n", .location = "/"},
    {.name = "PostDoubleSlash", .request = request("POST", "//"), .status = 404, .contentType = kPlain,
     .body = kNotFound},
    // Rejected by the parser: answered, then closed.
    {.name = "MalformedRequestLine", .request = "GET/ HTTP/1.1\r\nHost: h\r\n\r\n", .status = 400,
     .contentType = kPlainUtf8, .body = "400 Bad Request", .after = After::Closes, .connection = "close"},
    {.name = "HeaderWithoutColon", .request = "GET / HTTP/1.1\r\nHost: h\r\nNoColonHere\r\n\r\n", .status = 400,
     .contentType = kPlainUtf8, .body = "400 Bad Request", .after = After::Closes, .connection = "close"},
    {.name = "BadContentLength", .request = "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 12x\r\n\r\n",
     .status = 400, .contentType = kPlainUtf8, .body = "400 Bad Request", .after = After::Closes,
     .connection = "close"},
    {.name = "TwoContentLengths",
     .request = "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", .status = 400,
     .contentType = kPlainUtf8, .body = "400 Bad Request", .after = After::Closes, .connection = "close"},
    {.name = "TruncatedRequest", .request = "GET / HTTP/1.1\r\nHost: h\r\nAccept: te", .status = 400,
     .contentType = kPlainUtf8, .body = "400 Bad Request", .after = After::Closes, .connection = "close",
     .shutdownSend = true},
    {.name = "TruncatedBody", .request = "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 10\r\n\r\nabc",
     .status = 400, .contentType = kPlainUtf8, .body = "400 Bad Request", .after = After::Closes,
     .connection = "close", .shutdownSend = true},
    {.name = "BadPercentEscape", .request = get("/%zz"), .status = 400, .contentType = kPlainUtf8,
     .body = "400 Bad Request", .after = After::Closes, .connection = "close"},
    // Chunk lines and trailers whose line never ends: each is held whole
    // until it does, so they are bounded as the head is.
    {.name = "EndlessChunkSizeLine", .request = chunkedPost("1;" + kEndlessLine), .status = 400,
     .contentType = kPlainUtf8, .body = "400 Bad Request", .after = After::Closes, .connection = "close"},
    {.name = "EndlessLastChunkLine", .request = chunkedPost("0;" + kEndlessLine), .status = 400,
     .contentType = kPlainUtf8, .body = "400 Bad Request", .after = After::Closes, .connection = "close"},
    {.name = "EndlessTrailer", .request = chunkedPost("3\r\nabc\r\n0\r\nX-Trailer: " + kEndlessLine), .status = 400,
     .contentType = kPlainUtf8, .body = "400 Bad Request", .after = After::Closes, .connection = "close"},
    {.name = "EndlessTrailers",
     .request = chunkedPost("0\r\n" + [] { std::string many; while (many.size() < kEndlessLine.size()) many += "X-T: 1\r\n"; return many; }()),
     .status = 400, .contentType = kPlainUtf8, .body = "400 Bad Request", .after = After::Closes,
     .connection = "close"},
    // A Transfer-Encoding that does not end in chunked leaves no way to find
    // the body's end: what follows must not be served as a request of its own.
    {.name = "TransferEncodingXchunked",
     .request = "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: xchunked\r\n\r\n" + get("/smuggled"),
     .status = 400, .contentType = kPlainUtf8, .body = "400 Bad Request", .after = After::Closes,
     .connection = "close"},
    {.name = "TransferEncodingChunkedIdentity",
     .request = "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked, identity\r\n\r\n" + get("/smuggled"),
     .status = 400, .contentType = kPlainUtf8, .body = "400 Bad Request", .after = After::Closes,
     .connection = "close"},
    {.name = "TransferEncodingChunkedTwice",
     .request = "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked, chunked\r\n\r\n0\r\n\r\n",
     .status = 400, .contentType = kPlainUtf8, .body = "400 Bad Request", .after = After::Closes,
     .connection = "close"},
    {.name = "TransferEncodingGzip", .request = "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: gzip\r\n\r\nabc",
     .status = 400, .contentType = kPlainUtf8, .body = "400 Bad Request", .after = After::Closes,
     .connection = "close"},
    {.name = "TransferEncodingGzipThenChunked",
     .request = "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n"
                "3\r\nabc\r\n0\r\n\r\n",
     .status = 404, .contentType = kPlain, .body = kNotFound},
    {.name = "Http10TransferEncodingUnframed",
     .request = "GET / HTTP/1.0\r\nConnection: keep-alive\r\nTransfer-Encoding: identity\r\n\r\n" + get("/smuggled"),
     .status = 400, .contentType = kPlainUtf8, .body = "400 Bad Request", .after = After::Closes,
     .connection = "close"},
    {.name = "MissingHost", .request = "GET / HTTP/1.1\r\n\r\n", .status = 400, .contentType = kPlainUtf8,
     .body = "400 Bad Request", .after = After::Closes, .connection = "close"},
    {.name = "Http2Version", .request = "GET / HTTP/2.0\r\nHost: h\r\n\r\n", .status = 505,
     .contentType = kPlainUtf8, .body = "505 HTTP Version Not Supported", .after = After::Closes,
     .connection = "close"},
    {.name = "RequestLineTwoSpaces", .request = "GET /  HTTP/1.1\r\nHost: h\r\n\r\n", .status = 400,
     .contentType = kPlainUtf8, .body = "400 Bad Request", .after = After::Closes, .connection = "close"},
    {.name = "RequestLineTwoSpacesOtherVersion", .request = "GET /  HTTP/2.0\r\nHost: h\r\n\r\n", .status = 400,
     .contentType = kPlainUtf8, .body = "400 Bad Request", .after = After::Closes, .connection = "close"},
    {.name = "Http09Version", .request = "GET / HTTP/0.9\r\nHost: h\r\n\r\n", .status = 505,
     .contentType = kPlainUtf8, .body = "505 HTTP Version Not Supported", .after = After::Closes,
     .connection = "close"},
    // Keep-alive by the rules of each version.
    {.name = "Http10", .request = "GET / HTTP/1.0\r\n\r\n", .status = 200, .contentType = kPlainUtf8,
     .body = kGreetingText, .after = After::Closes, .version = "HTTP/1.0"},
    {.name = "Http10KeepAlive", .request = "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", .status = 200,
     .contentType = kPlainUtf8, .body = kGreetingText, .connection = "keep-alive", .version = "HTTP/1.0"},
    {.name = "Http10KeepAliveNotFound", .request = "GET /nothing HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n",
     .status = 404, .contentType = kPlain, .body = kNotFound, .connection = "keep-alive", .version = "HTTP/1.0"},
    {.name = "Http10TransferEncodingClosesAfterAnswer",
     .request = "POST / HTTP/1.0\r\nConnection: keep-alive\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
     .status = 404, .contentType = kPlain, .body = kNotFound, .after = After::Closes, .version = "HTTP/1.0"},
    {.name = "Http11Close", .request = "GET / HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n", .status = 200,
     .contentType = kPlainUtf8, .body = kGreetingText, .after = After::Closes, .connection = "close"},
    {.name = "ExpectContinueUnread",
     .request = "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n", .status = 404,
     .contentType = kPlain, .body = kNotFound, .after = After::Closes, .connection = "close"},
};
// clang-format on

class EndpointTest : public ::testing::TestWithParam<Case> {
 protected:
  // One server is started before the first case and shared by all of them. Each case opens its own
  // connection, so a case that closes its connection leaves the others unaffected.
  static void SetUpTestSuite() { server_ = startServer(); }
  static inline ServerUnderTest server_;
};

// Checks only the shape of the date: weekday, two-digit day, month name, four-digit year, time and
// GMT. Its value is not checked, so "Mon, 39 Feb 2024 29:59:69 GMT" also matches.
bool isHttpDate(const std::string& text) {
  static const std::regex format(
      R"((Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9] GMT)");
  return std::regex_match(text, format);
}

TEST_P(EndpointTest, AnswersAsPeersExpect) {
  const Case& c = GetParam();
  // A new connection for each case, so no earlier request can leave bytes on it.
  RawClient client(server_.port);
  ASSERT_TRUE(client.connected());
  client.send(c.request);
  if (c.shutdownSend) client.shutdownSend();

  // Passing c.head makes the reader skip the body that Content-Length would otherwise make it wait
  // for.
  const auto answer = client.read(c.head);
  ASSERT_TRUE(answer) << "no answer";
  EXPECT_EQ(answer->version, c.version);
  EXPECT_EQ(answer->status, c.status);
  // An optional compared with an optional: an expected nullopt requires that the header is absent,
  // not that it is empty.
  EXPECT_EQ(answer->header("Content-Type"), c.contentType);
  EXPECT_EQ(answer->header("Location"), c.location);
  EXPECT_EQ(answer->header("Connection"), c.connection);
  EXPECT_EQ(answer->body, c.body);
  // Every answer carries one Date and one Content-Length, HEAD's that of
  // the body it leaves out.
  ASSERT_EQ(answer->count("Date"), 1);
  // The header can be dereferenced here because the assertion above guaranteed exactly one.
  EXPECT_TRUE(isHttpDate(*answer->header("Date"))) << *answer->header("Date");
  ASSERT_EQ(answer->count("Content-Length"), 1);
  // The only HEAD case is answered 404, so its Content-Length is the not-found body's size even
  // though no body bytes follow.
  EXPECT_EQ(*answer->header("Content-Length"), std::to_string(c.head ? kNotFoundBody.size() : c.body.size()));
  // No answer may carry an Upgrade header.
  EXPECT_EQ(answer->count("Upgrade"), 0) << "nothing may offer HTTP/2";

  // A closing case must reach end of stream right after its answer, so nothing from a smuggled
  // second request may come back.
  if (c.after == After::Closes) {
    EXPECT_TRUE(client.readsEndOfStream());
  } else {
    // The connection serves a next request, and had nothing extra on it.
    client.send(get("/"));
    // A 200 greeting here shows that leftover bytes of the first request were not read as a
    // request, and that the connection is still in step.
    const auto next = client.read();
    ASSERT_TRUE(next) << "the connection was not kept open";
    EXPECT_EQ(next->status, 200u);
    EXPECT_EQ(next->body, kGreeting);
  }
}

// Listings and filters use each case's name instead of its index.
INSTANTIATE_TEST_SUITE_P(Requests, EndpointTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// First two requests are sent one at a time, each waiting for its answer; then three are sent in a
// single write and must be answered in order on the same connection.
TEST(EndpointConnection, ServesRequestsOneAfterAnotherAndPipelined) {
  const ServerUnderTest server = startServer();
  RawClient client(server.port);

  client.send(get("/"));
  const auto first = client.read();
  client.send(get("/missing"));
  const auto second = client.read();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->body, kGreeting);
  EXPECT_EQ(second->status, 404u);

  // Three requests in one write: three answers, in order.
  client.send(get("/?1") + request("HEAD", "/") + get("//"));
  const auto a = client.read();
  // The second pipelined request is HEAD, so its answer is read without a body. Otherwise the
  // reader would take the next answer's bytes as that body.
  const auto b = client.read(true);
  const auto c = client.read();
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->status, 200u);
  EXPECT_EQ(b->status, 404u);
  EXPECT_EQ(b->body, "");
  EXPECT_EQ(c->status, 301u);
}

// The head and a 3 MiB body (3 << 20 = 3145728 bytes) are sent as separate writes. A 404 followed
// by a good answer to the next GET shows the whole body was read and dropped, not parsed as
// requests.
TEST(EndpointConnection, DiscardsLargeBodiesAndStaysUsable) {
  const ServerUnderTest server = startServer();
  RawClient client(server.port);
  const std::string body(3 << 20, 'x');  // beyond any default body limit
  client.send("POST /upload HTTP/1.1\r\nHost: h\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
  client.send(body);
  const auto answer = client.read();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 404u);
  client.send(get("/"));
  const auto next = client.read();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->body, kGreeting);
}

// The head is 1 MiB plus 1000 bytes of one header value, over the 1 MiB head limit.
TEST(EndpointConnection, OversizedHeadIsRejected) {
  const ServerUnderTest server = startServer();
  RawClient client(server.port);
  // A little over the limit, so that the server can read the rest before it
  // closes and no reset overtakes the answer.
  client.send("GET / HTTP/1.1\r\nHost: h\r\nX-Big: " + std::string((1 << 20) + 1000, 'a') + "\r\n\r\n");
  const auto answer = client.read();
  ASSERT_TRUE(answer);
  // 431 is the status for headers that are too large, and Connection: close says the server will
  // not read further.
  EXPECT_EQ(answer->status, 431u);
  EXPECT_EQ(answer->header("Connection"), "close");
}

TEST(EndpointConnection, ListensOnlyOnTheGivenAddress) {
  const ServerUnderTest server = startServer();
  // 127.0.0.2 is the same loopback interface: only the bound address answers.
  EXPECT_TRUE(RawClient(server.port, "127.0.0.1").connected());
  EXPECT_FALSE(RawClient(server.port, "127.0.0.2").connected());
}

}  // namespace
}  // namespace hx::http::testing
