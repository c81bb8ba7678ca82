/*
 * Tests how a message posted by a page is answered. A valid call gets a script that resolves
 * window._rpc[id] with null; any other text gets a single diagnostic line that begins "invalid RPC
 * message: " and carries the JSON reader's error. One table of short texts covers the id range,
 * null and unknown members, and malformed JSON. A second table of texts nested 100,000 deep runs
 * on a thread with a 1 MiB stack. Any parsing, checking, copying or destruction that recurses once
 * per level would overflow that stack and end the process.
 */
#include "browser/page_bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace hx {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// replyId is the id exactly as it must appear in the reply script. The cases show that a missing
// or null id replies with "0".
struct BridgeCase {
  const char* name;
  std::string text;
  std::optional<std::string> replyId;  // the id as it must appear in the reply; none: invalid
  const char* errorMentions = "";      // for invalid texts: part of the reader's error text
};

// Lets gtest print a failing case as its JSON text instead of the struct's raw bytes.
void PrintTo(const BridgeCase& c, std::ostream* os) { *os << c.text; }

// For id "7" the result is "window._rpc[7].resolve(null); window._rpc[7] = undefined".
std::string replyFor(const std::string& id) {
  return "window._rpc[" + id + "].resolve(null); window._rpc[" + id + "] = undefined";
}

// Accepted ids run from the smallest signed 64-bit value to the largest unsigned one. The value
// 2^64 is rejected, as are a float (even 7.0), a string and a boolean, and each of these
// diagnostics names "id".
const BridgeCase kCases[] = {
    {"IdSeven", R"({"id":7,"method":"x","params":[]})", "7"},
    {"NegativeId", R"({"id":-3,"method":"x","params":[]})", "-3"},
    {"SmallestSigned", R"({"id":-9223372036854775808})", "-9223372036854775808"},
    {"LargestUnsigned", R"({"id":18446744073709551615})", "18446744073709551615"},
    {"MissingMembers", "{}", "0"},
    {"OnlyId", R"({"id":12})", "12"},
    {"NullMembersKeepDefaults", R"({"id":null,"method":null,"params":null})", "0"},
    {"UnknownMembersIgnored", R"({"id":4,"jsonrpc":"2.0","extra":{"z":[1]}})", "4"},
    {"Nested", R"({"id":9,"method":"a.b","params":[{"x":[1,{"y":null}]},"s",3,[[]]]})", "9"},
    {"SpacesAround", " \n{ \"id\" : 5 }\t", "5"},
    {"IdBeyondSixtyFourBits", R"({"id":18446744073709551616})", std::nullopt, "\"id\""},
    {"IdFloat", R"({"id":7.5,"method":"x","params":[]})", std::nullopt, "\"id\""},
    {"IdFloatWithoutFraction", R"({"id":7.0})", std::nullopt, "\"id\""},
    {"IdString", R"({"id":"7","method":"x","params":[]})", std::nullopt, "\"id\""},
    {"IdBoolean", R"({"id":true})", std::nullopt, "\"id\""},
    {"MethodNotText", R"({"id":1,"method":5})", std::nullopt, "\"method\""},
    {"ParamsNotArray", R"({"id":1,"method":"x","params":{"a":1}})", std::nullopt, "\"params\""},
    {"ParamsText", R"({"id":1,"params":"[]"})", std::nullopt, "\"params\""},
    {"NotJson", "hello", std::nullopt, "parse error"},
    {"Empty", "", std::nullopt, "parse error"},
    {"TrailingGarbage", R"({"id":1}x)", std::nullopt, "parse error"},
    {"Truncated", R"({"id":1,"method":)", std::nullopt, "parse error"},
    {"JsonArray", R"([{"id":7}])", std::nullopt, "array"},
    {"JsonNumber", "7", std::nullopt, "number"},
    {"JsonNull", "null", std::nullopt, "null"},
};

class PageBridgeAnswer : public ::testing::TestWithParam<BridgeCase> {};

// The reply with the id, or else the one diagnostic line that names the
// reader's error; false when a diagnostic was due and none came.
bool expectReplyOrDiagnostic(const PageMessageAnswer& answer, const std::optional<std::string>& replyId,
                             const char* errorMentions) {
  // For a valid text there must be a reply and no diagnostic.
  if (replyId) {
    EXPECT_EQ(answer.replyScript, replyFor(*replyId));
    EXPECT_EQ(answer.diagnostic, std::nullopt);
    return true;
  }
  EXPECT_EQ(answer.replyScript, std::nullopt);
  EXPECT_TRUE(answer.diagnostic.has_value());
  // Stops here so that the checks below never dereference an empty optional.
  if (!answer.diagnostic) return false;
  EXPECT_THAT(*answer.diagnostic, StartsWith("invalid RPC message: "));
  EXPECT_THAT(*answer.diagnostic, HasSubstr(errorMentions));
  return true;
}

TEST_P(PageBridgeAnswer, RepliesNullToCallsAndDiagnosesTheRest) {
  const BridgeCase& c = GetParam();
  const PageMessageAnswer answer = answerPageMessage(c.text);
  // The one-line check applies only when a diagnostic came back; replies are compared whole above.
  if (expectReplyOrDiagnostic(answer, c.replyId, c.errorMentions) && answer.diagnostic) {
    EXPECT_EQ(answer.diagnostic->find('\n'), std::string::npos) << "the diagnostic must stay one line";
  }
}

// The case names become the test names, so each name must be unique and made only of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Texts, PageBridgeAnswer, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The members arrive in reverse of the usual order, and params keeps an object, a string and a
// number as sent.
TEST(PageBridgeParse, KeepsMethodAndParamsAsThePageSentThem) {
  const auto message = parseRpcMessage(R"({"params":[{"x":[1,{"y":null}]},"s",3],"method":"shop.open","id":2})");
  ASSERT_TRUE(message.has_value()) << message.error().message();
  EXPECT_EQ(message->method, "shop.open");
  ASSERT_EQ(message->params.size(), 3u);
  EXPECT_EQ(message->params[0], nlohmann::json::parse(R"({"x":[1,{"y":null}]})"));
  EXPECT_EQ(message->params[1], "s");
  EXPECT_EQ(message->params[2], 3);
}

TEST(PageBridgeParse, TheReaderErrorTextIsCarriedIntoTheDiagnostic) {
  const std::string text = "{\"id\":\n";
  const auto message = parseRpcMessage(text);
  ASSERT_FALSE(message.has_value());
  EXPECT_THAT(message.error().message(), HasSubstr("line 2"));
  EXPECT_EQ(answerPageMessage(text).diagnostic, "invalid RPC message: " + message.error().message());
}

// A raw newline inside a JSON string makes the text invalid; the diagnostic that quotes it must
// still contain no newline.
TEST(PageBridgeParse, ControlCharactersInTheTextDoNotBreakTheDiagnosticLine) {
  const auto answer = answerPageMessage("{\"id\":\"a\nb\"}");
  ASSERT_TRUE(answer.diagnostic.has_value());
  EXPECT_EQ(answer.diagnostic->find('\n'), std::string::npos);
}

// --- texts nested far deeper than any stack allows one frame per level ----------

// A page may post any valid JSON text, however deep. Here 100,000 levels, on a
// thread with 1 MiB of stack (half of what the program's threads reserve):
// anything that recurses once per level (copying, printing or comparing a
// nested value) overflows it and ends the process.
constexpr int kDepth = 100'000;
// 1 << 20 = 1,048,576 bytes.
constexpr std::size_t kSmallStack = std::size_t{1} << 20;

// 100,000 opening brackets followed by as many closing ones: 200,000 characters and one array
// nested 100,000 deep.
std::string deepArrays() { return std::string(kDepth, '[') + std::string(kDepth, ']'); }

// Each level adds the five characters {"a": so the whole text is 500,000 + 4 + 100,000 = 600,004
// characters, with null at the innermost level.
std::string deepObjects() {
  std::string text;
  for (int i = 0; i < kDepth; ++i) text += "{\"a\":";
  text += "null";
  return text + std::string(kDepth, '}');
}

// Uses pthreads because std::thread cannot set a stack size. The capture-less lambda converts to
// the function pointer pthread_create needs. The work is passed by address, which stays valid
// because the thread is joined before this returns.
void runOnSmallStack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, kSmallStack), 0);
  pthread_t thread;
  auto run = [](void* w) -> void* {
    (*static_cast<const std::function<void()>*>(w))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
  pthread_attr_destroy(&attributes);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

// text is a function, so each large text is built only when its case runs.
struct DeepCase {
  const char* name;
  std::string (*text)();
  std::optional<std::string> replyId;  // none: invalid
  const char* errorMentions = "";
};

// Prints the case name, not a text hundreds of thousands of characters long.
void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.name; }

// The TrailingGarbage case expects the reader's quote to show only the last closing brackets and
// the x, not the nested text.
const DeepCase kDeepCases[] = {
    {"Params", [] { return R"({"id":1,"method":"m","params":)" + deepArrays() + "}"; }, "1"},
    {"ParamsHoldingObjects", [] { return R"({"id":2,"params":[)" + deepObjects() + "]}"; }, "2"},
    {"UnknownMember", [] { return R"({"id":3,"x":)" + deepObjects() + "}"; }, "3"},
    {"IdArrays", [] { return R"({"id":)" + deepArrays() + "}"; }, std::nullopt, "\"id\""},
    {"IdObjects", [] { return R"({"method":"m","id":)" + deepObjects() + "}"; }, std::nullopt, "\"id\""},
    {"Method", [] { return R"({"id":1,"method":)" + deepArrays() + "}"; }, std::nullopt, "\"method\""},
    {"ParamsNotArray", [] { return R"({"id":1,"params":)" + deepObjects() + "}"; }, std::nullopt, "\"params\""},
    {"TopLevelArray", deepArrays, std::nullopt, "array"},
    {"TopLevelUnclosed", [] { return std::string(kDepth, '['); }, std::nullopt, "parse error"},
    {"TrailingGarbage", [] { return R"({"id":1,"params":)" + deepArrays() + "}x"; }, std::nullopt,
     "]]]]}x'; expected end of input"},
};

class PageBridgeDeepText : public ::testing::TestWithParam<DeepCase> {};

// The answer is assigned on the small-stack thread and read here after the join.
TEST_P(PageBridgeDeepText, IsAnsweredOnASmallStackWithAShortDiagnostic) {
  const DeepCase& c = GetParam();
  const std::string text = c.text();
  PageMessageAnswer answer;
  runOnSmallStack([&] { answer = answerPageMessage(text); });
  if (expectReplyOrDiagnostic(answer, c.replyId, c.errorMentions) && answer.diagnostic) {
    EXPECT_LT(answer.diagnostic->size(), 400u) << "nothing nested is printed, only the end of the reader's quote";
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, PageBridgeDeepText, ::testing::ValuesIn(kDeepCases),
                         [](const auto& info) { return std::string(info.param.name); });

// params holds two elements, the 100,000-deep array and 7. Both must be intact after parsing on
// the small stack.
TEST(PageBridgeDeepText, DeepParamsAreKeptAndReleasedOnASmallStack) {
  const std::string text = R"({"id":5,"params":[)" + deepArrays() + ",7]}";
  runOnSmallStack([&] {
    const auto message = parseRpcMessage(text);
    ASSERT_TRUE(message.has_value()) << message.error().message();
    ASSERT_EQ(message->params.size(), 2u);
    EXPECT_TRUE(message->params[0].is_array());
    EXPECT_EQ(message->params[1], 7);
  });  // the message, nested 100,000 deep, is destroyed on that stack
}

}  // namespace
}  // namespace hx
