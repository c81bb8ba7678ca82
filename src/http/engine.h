#pragma once
// The request router of the loopback endpoint: stages that every request runs
// (request logger, recovery), routes by method and exact path, the
// trailing-slash redirect and the not-found answer. It knows nothing of
// sockets or of the wire format, so one engine serves any number of
// connection threads at once; it is not changed after the server starts.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hx::http {

// One parsed request, as handlers see it. Views into the connection's
// buffers: valid only while the request is being served.
struct Request {
  std::string_view method;
  std::string_view path;   // percent-decoded, without the query
  std::string_view query;  // raw text after '?', empty when there is none
  std::string_view clientAddress;
};

// The answer a handler builds. The connection writes it after the chain has
// run; it adds Date and Content-Length itself. Reused from one request to the
// next of a connection, so its strings keep their capacity.
struct Response {
  unsigned status = 200;
  std::string contentType;  // empty: no Content-Type header
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool written = false;    // some handler has produced the answer
  bool abandoned = false;  // the connection is broken: answer nothing, close

  void reset();
};

class Context;
using Handler = std::function<void(Context&)>;

// Passed along a request's chain of handlers. A stage calls next() to run the
// rest of the chain and may look at the response once it returns.
class Context {
 public:
  Context(const Request& request, Response& response, const std::vector<Handler>& chain)
      : request(request), response(response), chain_(chain) {}

  const Request& request;
  Response& response;

  void next();
  // Skips whatever of the chain has not run yet.
  void abort();

  // Produces the whole answer: status, Content-Type and body.
  void answer(unsigned status, std::string_view contentType, std::string_view body);
  // Produces an answer without a body.
  void answerEmpty(unsigned status);

 private:
  const std::vector<Handler>& chain_;
  std::size_t next_ = 0;
};

inline constexpr std::string_view kNotFoundBody = "404 page not found";

class Engine {
 public:
  Engine();

  // Stages run in the order added, before every routed or not-found request.
  // Add them before the routes: a route keeps the stages it was added with.
  void use(Handler stage);
  void handle(std::string method, std::string path, Handler handler);

  // Routes the request and fills the response. Never throws unless a handler
  // does and no recovery stage catches it.
  void serve(const Request& request, Response& response) const;

 private:
  using Chain = std::vector<Handler>;
  using Routes = std::map<std::string, Chain, std::less<>>;  // path -> chain

  const Routes* routesOf(std::string_view method) const;
  Chain withStages(Handler last) const;
  void redirect(const Request& request, std::string_view path, Response& response) const;

  std::vector<Handler> stages_;
  std::map<std::string, Routes, std::less<>> routes_;  // method -> routes
  Chain notFound_;
};

// The body of a redirect answer: a link to the target, then the status text.
std::string redirectBody(std::string_view location, unsigned status);

}  // namespace hx::http
