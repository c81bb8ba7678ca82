#include "http/connection.h"

#include <array>
#include <exception>
#include <memory>
#include <string>

#include <boost/asio/buffer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/optional.hpp>

#include "http/answer_writer.h"
#include "http/clock_text.h"
#include "http/request_target.h"

namespace hx::http {
namespace {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = boost::asio::ip::tcp;

// Room for the request line and fields together, as large as common servers
// allow; a longer head gets 431.
constexpr std::uint32_t kHeaderLimit = 1 << 20;
// All that a connection holds of what it has read: besides a head, a chunk's
// size line with its extensions and the trailer fields wait here whole until
// their line ends. One read (64 KiB) beyond the head limit, so that a long
// head still meets that limit first and gets its 431; a chunk line or trailer
// that outgrows it gets 400.
constexpr std::size_t kBufferLimit = kHeaderLimit + 64 * 1024;
// What a closing connection still reads from a client that goes on sending,
// so that closing with unread data does not reset the answer away.
constexpr std::size_t kDrainLimit = 256 * 1024;

// A body type that reads a request's payload and keeps none of it. No
// handler of the endpoint looks at a body, so a body of any size costs no
// memory while the connection stays usable for the next request.
struct DiscardBody {
  struct value_type {};

  static std::uint64_t size(value_type) { return 0; }

  struct reader {
    template <bool isRequest, class Fields>
    explicit reader(bhttp::header<isRequest, Fields>&, value_type&) {}

    void init(const boost::optional<std::uint64_t>&, beast::error_code& error) { error = {}; }

    template <class ConstBufferSequence>
    std::size_t put(const ConstBufferSequence& buffers, beast::error_code& error) {
      error = {};
      return boost::asio::buffer_size(buffers);
    }

    void finish(beast::error_code& error) { error = {}; }
  };
};

using RequestParser = bhttp::request_parser<DiscardBody>;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The parser takes HTTP/1.0 and HTTP/1.1 only and calls every other version
// bad. A request line that is well formed, method, target and version apart
// by one space each, but names neither of those two ("HTTP/2.0") deserves
// 505 rather than 400; one with a stray space ("GET /  HTTP/1.1") is malformed.
bool namesOtherVersion(std::string_view head) {
  const std::string_view line = head.substr(0, head.find("\r\n"));
  const auto first = line.find(' ');
  const auto space = line.rfind(' ');
  if (first == 0 || first == std::string_view::npos || space <= first + 1 ||
      line.find(' ', first + 1) != space)
    return false;
  const std::string_view version = line.substr(space + 1);
  return version.size() == 8 && version.starts_with("HTTP/") && isDigit(version[5]) && version[6] == '.' &&
         isDigit(version[7]);
}

// HTTP/1.1 makes exactly one Host field mandatory.
bool hasValidHost(const RequestParser::value_type& request) {
  if (request.version() < 11) return true;
  return request.count(bhttp::field::host) == 1;
}

// RFC 9112 6.3: only a Transfer-Encoding whose last coding is chunked tells
// where the body ends. The parser takes any other ("xchunked", "chunked,
// identity", "gzip") as no body at all, and would read the body as the next
// request: such a request cannot be framed, and nothing after it can.
bool hasUnframedBody(const RequestParser& parser) {
  return parser.get().count(bhttp::field::transfer_encoding) > 0 && !parser.chunked();
}

// RFC 9112 6.1: an HTTP/1.0 peer may not know chunked framing, so the
// connection closes after answering a request of that version that carries
// a Transfer-Encoding, whatever it asked for.
bool transferEncodedInHttp10(const RequestParser::value_type& request) {
  return request.version() == 10 && request.count(bhttp::field::transfer_encoding) > 0;
}

bool expectsContinue(const RequestParser::value_type& request) {
  const auto expect = request.find(bhttp::field::expect);
  return expect != request.end() && beast::iequals(expect->value(), "100-continue");
}

class Connection {
 public:
  Connection(tcp::socket socket, std::shared_ptr<const Engine> engine, std::shared_ptr<boost::asio::io_context> context,
             LineSink failureReport)
      : context_(std::move(context)),
        engine_(std::move(engine)),
        failureReport_(std::move(failureReport)),
        socket_(std::move(socket)) {
    boost::system::error_code error;
    socket_.set_option(tcp::no_delay(true), error);
    const auto peer = socket_.remote_endpoint(error);
    if (!error) clientAddress_ = peer.address().to_string();
  }

  // Nothing may unwind out of a connection's thread: it would end the process.
  void run() noexcept {
    try {
      while (serveOne()) {
      }
    } catch (const std::exception& failure) {
      failureReport_(std::string("http: connection failed: ") + failure.what() + "\n");
    } catch (...) {
      failureReport_("http: connection failed: unknown exception\n");
    }
  }

 private:
  // Serves the next request; false once the connection is to be closed.
  bool serveOne() {
    RequestParser parser;
    parser.header_limit(kHeaderLimit);
    parser.body_limit(boost::none);

    beast::error_code error;
    bhttp::read_header(socket_, buffer_, parser, error);
    if (error) return answerFailedRead(error);

    const auto& request = parser.get();
    if (!hasValidHost(request) || hasUnframedBody(parser) || !parseRequestTarget(request.target(), target_))
      return reject(400);

    bool keepAlive = request.keep_alive() && !transferEncodedInHttp10(request);
    if (!parser.is_done() && expectsContinue(request)) {
      // The client holds its body back until told to go on. No handler
      // wants it, so answer now and close rather than read it.
      keepAlive = false;
    } else {
      bhttp::read(socket_, buffer_, parser, error);
      if (error) return answerFailedRead(error);
    }

    response_.reset();
    const Request routed{request.method_string(), target_.path, target_.query, clientAddress_};
    engine_->serve(routed, response_);
    if (response_.abandoned) return false;

    const unsigned version = request.version() == 10 ? 10 : 11;
    if (!writeAnswer(version, keepAlive, request.method() == bhttp::verb::head)) return false;
    if (!keepAlive) closeGracefully();
    return keepAlive;
  }

  // A read that failed: the parser's complaints are answered, a client that
  // left (between requests or in the middle of one it abandoned while still
  // connected) is not.
  bool answerFailedRead(const beast::error_code& error) {
    if (error == bhttp::error::end_of_stream) return false;
    if (error.category() != bhttp::make_error_code(bhttp::error::bad_target).category()) return false;
    if (error == bhttp::error::header_limit) return reject(431);
    if (error == bhttp::error::bad_version && namesOtherVersion(unread())) return reject(505);
    return reject(400);
  }

  std::string_view unread() const {
    const auto data = buffer_.data();
    return {static_cast<const char*>(data.data()), data.size()};
  }

  // The parser's own answer to a request it will not serve: status and
  // reason as plain text, then the connection closes.
  bool reject(unsigned status) {
    response_.reset();
    response_.status = status;
    response_.contentType = "text/plain; charset=utf-8";
    response_.body = std::to_string(status);
    response_.body.append(" ").append(bhttp::obsolete_reason(static_cast<bhttp::status>(status)));
    if (writeAnswer(11, false, false)) closeGracefully();
    return false;
  }

  bool writeAnswer(unsigned version, bool keepAlive, bool headersOnly) {
    answer_.clear();
    appendAnswer(answer_, response_, {version, keepAlive, headersOnly, currentHttpDate()});
    boost::system::error_code error;
    boost::asio::write(socket_, boost::asio::buffer(answer_), error);
    return !error;
  }

  // Sends end-of-stream and waits for the client's, so that data the client
  // sent meanwhile cannot make the close a reset that destroys the answer
  // before the client has read it.
  void closeGracefully() {
    boost::system::error_code error;
    socket_.shutdown(tcp::socket::shutdown_send, error);
    std::array<char, 4096> sink;
    for (std::size_t drained = 0; !error && drained < kDrainLimit;)
      drained += socket_.read_some(boost::asio::buffer(sink), error);
  }

  // Declared first so that it goes last: the socket needs its service.
  std::shared_ptr<boost::asio::io_context> context_;
  std::shared_ptr<const Engine> engine_;
  LineSink failureReport_;
  tcp::socket socket_;
  beast::flat_buffer buffer_{kBufferLimit};
  std::string clientAddress_;
  RequestTarget target_;
  Response response_;
  std::string answer_;
};

}  // namespace

void serveConnection(tcp::socket socket, std::shared_ptr<const Engine> engine,
                     std::shared_ptr<boost::asio::io_context> context, LineSink failureReport) {
  Connection(std::move(socket), std::move(engine), std::move(context), std::move(failureReport)).run();
}

Error serveOnNewThread(tcp::socket socket, std::shared_ptr<const Engine> engine,
                       std::shared_ptr<boost::asio::io_context> context, LineSink failureReport) {
  auto connection =
      std::make_shared<Connection>(std::move(socket), std::move(engine), std::move(context), std::move(failureReport));
  auto started = startThread(kConnectionThread, [connection] { connection->run(); });
  if (!started) return started.error();
  return {};
}

}  // namespace hx::http
