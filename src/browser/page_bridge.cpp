#include "browser/page_bridge.h"

namespace hx {
namespace {

using nlohmann::json;

// A page may nest a valid text as deep as it likes, and every copy, print or
// comparison of a nested value recurses once per level: the members are only
// looked at and moved, and a wrong one is named by its type (a number or a
// literal by its value), never printed whole. Parsing and destroying a value
// are iterative in the JSON library.
std::string describe(const json& value) {
  if (value.is_structured() || value.is_string()) return value.type_name();
  return value.dump();
}

Result<std::variant<std::int64_t, std::uint64_t>> readId(json& id) {
  if (id.is_number_unsigned()) return id.get<std::uint64_t>();
  if (id.is_number_integer()) return id.get<std::int64_t>();
  return fail("member \"id\" is not an integer: " + describe(id));
}

Result<std::string> readMethod(json& method) {
  if (method.is_string()) return std::move(method.get_ref<json::string_t&>());
  return fail("member \"method\" is not a string: " + describe(method));
}

Result<std::vector<json>> readParams(json& params) {
  if (params.is_array()) return std::move(params.get_ref<json::array_t&>());
  return fail("member \"params\" is not an array: " + describe(params));
}

// The reader's error quotes what it read since the last scalar value
// ("last read: '[[[…'"), which for a deep text is nearly the whole text:
// the diagnostic keeps only the end of that quote, cut between characters.
std::string shortenReaderError(std::string text) {
  constexpr std::string_view kQuoteStart = "last read: '";
  constexpr std::size_t kKeep = 40;
  const auto start = text.find(kQuoteStart);
  if (start == std::string::npos) return text;
  const std::size_t begin = start + kQuoteStart.size();
  std::size_t end = text.rfind("'; expected ");
  if (end == std::string::npos || end < begin) end = text.ends_with('\'') ? text.size() - 1 : text.size();
  if (end < begin || end - begin <= kKeep) return text;
  std::size_t cut = end - kKeep;
  while (cut < end && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;  // not inside a character
  return text.replace(begin, cut - begin, "...");
}

// A member that is absent or null keeps its default, as a JSON reader
// filling a record would leave it.
template <class T, class Read>
Error readMember(json& object, const char* name, T& into, Read read) {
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
    return fail(shortenReaderError(e.what()));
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
