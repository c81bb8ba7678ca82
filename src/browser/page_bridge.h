#pragma once
// The page bridge's logic, free of any window or browser: how the host reads
// the text a page passes to window.external.invoke, and what it answers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/error.h"

namespace hx {

// Runs before any script of every document the browser loads, so a page can
// pass a text to the host with window.external.invoke(text).
inline constexpr std::string_view kPageBridgeDocumentScript =
    "window.external={invoke:s=>window.chrome.webview.postMessage(s)}";

// A call a page makes through the bridge: {"id": integer, "method": text,
// "params": [values]}. The id is any JSON integer, signed or unsigned 64-bit.
struct RpcMessage {
  std::variant<std::int64_t, std::uint64_t> id = std::int64_t{0};
  std::string method;
  std::vector<nlohmann::json> params;
};

// Reads a page's text. Absent (or null) members keep their defaults and
// unknown members are ignored; anything that is not such an object, a
// non-integer id included, is an error carrying the reader's error text.
[[nodiscard]] Result<RpcMessage> parseRpcMessage(std::string_view text);

// The script that settles the page's pending call `id` with null.
[[nodiscard]] std::string rpcNullReplyScript(const RpcMessage& message);

// What the host does with one text a page posted, besides posting the text
// back unchanged (which it always does).
struct PageMessageAnswer {
  std::optional<std::string> replyScript;  // run in the page, later, on the window's thread
  std::optional<std::string> diagnostic;   // one line for standard error (no newline)
};

// The host offers pages no functions, so every well-formed call is answered
// with null; a malformed one gets only the diagnostic.
[[nodiscard]] PageMessageAnswer answerPageMessage(std::string_view text);

}  // namespace hx
