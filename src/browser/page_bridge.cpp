#include "browser/page_bridge.h"

namespace hx {
namespace {

using nlohmann::json;

Result<std::variant<std::int64_t, std::uint64_t>> readId(const json& id) {
  if (id.is_number_unsigned()) return id.get<std::uint64_t>();
  if (id.is_number_integer()) return id.get<std::int64_t>();
  return fail("member \"id\" is not an integer: " + id.dump());
}

Result<std::string> readMethod(const json& method) {
  if (method.is_string()) return method.get<std::string>();
  return fail("member \"method\" is not a string: " + method.dump());
}

Result<std::vector<json>> readParams(const json& params) {
  if (params.is_array()) return params.get<std::vector<json>>();
  return fail("member \"params\" is not an array: " + params.dump());
}

// A member that is absent or null keeps its default, as a JSON reader
// filling a record would leave it.
template <class T, class Read>
Error readMember(const json& object, const char* name, T& into, Read read) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return {};
  auto value = read(*it);
  if (!value) return value.error();
  into = std::move(*value);
  return {};
}

}  // namespace

Result<RpcMessage> parseRpcMessage(std::string_view text) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::exception& e) {
    return fail(e.what());
  }
  if (!document.is_object()) return fail("not a JSON object: " + std::string(document.type_name()));

  RpcMessage message;
  for (Error error : {readMember(document, "id", message.id, readId),
                      readMember(document, "method", message.method, readMethod),
                      readMember(document, "params", message.params, readParams)}) {
    if (error) return std::unexpected(std::move(error));
  }
  return message;
}

std::string rpcNullReplyScript(const RpcMessage& message) {
  const std::string id = std::visit([](auto value) { return std::to_string(value); }, message.id);
  return "window._rpc[" + id + "].resolve(null); window._rpc[" + id + "] = undefined";
}

PageMessageAnswer answerPageMessage(std::string_view text) {
  auto message = parseRpcMessage(text);
  if (!message) return {.replyScript = std::nullopt, .diagnostic = "invalid RPC message: " + message.error().message()};
  return {.replyScript = rpcNullReplyScript(*message), .diagnostic = std::nullopt};
}

}  // namespace hx
