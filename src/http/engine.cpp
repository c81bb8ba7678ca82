/*
 * For each route, and for not-found, the engine builds a chain ahead of time: the stages added so
 * far, then the final handler. serve picks a chain by method and then by exact path and runs it
 * through a Context that calls the handlers in order. When only the trailing-slash twin of the
 * path exists, serve writes a redirect itself. The answer helpers fill the shared Response and
 * mark it written, and notFound checks that mark so a stage that answered earlier keeps its
 * answer.
 */
#include "http/engine.h"

#include <ostream>  // Beast's status header uses std::ostream without including it

#include <boost/beast/http/status.hpp>

namespace hx::http {
namespace {

// Escapes the five HTML-special characters so that a location can sit inside a double-quoted href;
// "a&b" becomes "a&amp;b".
std::string htmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&#34;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The one path that differs from `path` by a single trailing slash, removed
// or added.
std::string trailingSlashTwin(std::string_view path) {
  // For "/" the size check fails and the twin is "//"; "/a/" gives "/a" and "/a" gives "/a/".
  if (path.size() > 1 && path.back() == '/') return std::string(path.substr(0, path.size() - 1));
  return std::string(path) + '/';
}

void notFound(Context& context) {
  if (!context.response.written) context.answer(404, "text/plain", kNotFoundBody);
}

}  // namespace

void Response::reset() {
  status = 200;
  contentType.clear();
  body.clear();
  headers.clear();
  written = false;
  abandoned = false;
}

// next_ advances before each call, so a handler that calls next() runs the rest of the chain
// inside itself, and the outer loop then finds nothing left.
void Context::next() {
  while (next_ < chain_.size()) chain_[next_++](*this);
}

// Moving next_ to the end stops every pending loop in next() once the current handler returns.
void Context::abort() { next_ = chain_.size(); }

void Context::answer(unsigned status, std::string_view contentType, std::string_view body) {
  response.status = status;
  response.contentType.assign(contentType);
  response.body.assign(body);
  response.written = true;
}

void Context::answerEmpty(unsigned status) {
  response.status = status;
  response.contentType.clear();
  response.body.clear();
  response.written = true;
}

std::string redirectBody(std::string_view location, unsigned status) {
  const auto text = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status));
  return "<a href=\"" + htmlEscape(location) + "\">" + std::string(text) + "</a>.\n";
}

Engine::Engine() : notFound_(withStages(notFound)) {}

// Chains copy the stages when they are built, so the not-found chain is rebuilt here to include
// the new stage.
void Engine::use(Handler stage) {
  stages_.push_back(std::move(stage));
  notFound_ = withStages(notFound);
}

void Engine::handle(std::string method, std::string path, Handler handler) {
  // insert_or_assign: adding the same method and path twice keeps the later handler.
  routes_[std::move(method)].insert_or_assign(std::move(path), withStages(std::move(handler)));
}

Engine::Chain Engine::withStages(Handler last) const {
  Chain chain = stages_;
  chain.push_back(std::move(last));
  return chain;
}

const Engine::Routes* Engine::routesOf(std::string_view method) const {
  const auto it = routes_.find(method);
  return it == routes_.end() ? nullptr : &it->second;
}

void Engine::serve(const Request& request, Response& response) const {
  // Not-found is used when the method has no routes, or when the path matches none and has no
  // twin.
  const Chain* chain = &notFound_;
  if (const Routes* routes = routesOf(request.method)) {
    if (const auto route = routes->find(request.path); route != routes->end()) {
      chain = &route->second;
    } else if (std::string twin = trailingSlashTwin(request.path); routes->contains(twin)) {
      // A redirect is the router's own answer: it runs no stage, so it is
      // neither logged nor guarded.
      redirect(request, twin, response);
      return;
    }
  }
  Context context(request, response, *chain);
  context.next();
}

void Engine::redirect(const Request& request, std::string_view path, Response& response) const {
  std::string location(path);
  // The query is carried over unchanged, so GET "//?x=1" is sent to "/?x=1".
  if (!request.query.empty()) location.append("?").append(request.query);
  // 301 lets a client turn the next request into a GET; only GET may be
  // redirected that way, any other method keeps its method with 307.
  response.status = request.method == "GET" ? 301 : 307;
  // Only GET and HEAD get the HTML link; for other methods the body is not set.
  if (request.method == "GET" || request.method == "HEAD") {
    response.contentType = "text/html; charset=utf-8";
    response.body = redirectBody(location, response.status);
  }
  response.headers.emplace_back("Location", std::move(location));
  response.written = true;
}

}  // namespace hx::http
