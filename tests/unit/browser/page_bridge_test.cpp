#include "browser/page_bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace hx {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct BridgeCase {
  const char* name;
  std::string text;
  std::optional<std::string> replyId;  // the id as it must appear in the reply; none: invalid
  const char* errorMentions = "";      // for invalid texts: part of the reader's error text
};

void PrintTo(const BridgeCase& c, std::ostream* os) { *os << c.text; }

std::string replyFor(const std::string& id) {
  return "window._rpc[" + id + "].resolve(null); window._rpc[" + id + "] = undefined";
}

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

TEST_P(PageBridgeAnswer, RepliesNullToCallsAndDiagnosesTheRest) {
  const BridgeCase& c = GetParam();
  const PageMessageAnswer answer = answerPageMessage(c.text);
  if (c.replyId) {
    EXPECT_EQ(answer.replyScript, replyFor(*c.replyId));
    EXPECT_EQ(answer.diagnostic, std::nullopt);
  } else {
    EXPECT_EQ(answer.replyScript, std::nullopt);
    ASSERT_TRUE(answer.diagnostic.has_value());
    EXPECT_THAT(*answer.diagnostic, StartsWith("invalid RPC message: "));
    EXPECT_THAT(*answer.diagnostic, HasSubstr(c.errorMentions));
    EXPECT_EQ(answer.diagnostic->find('\n'), std::string::npos) << "the diagnostic must stay one line";
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, PageBridgeAnswer, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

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

TEST(PageBridgeParse, ControlCharactersInTheTextDoNotBreakTheDiagnosticLine) {
  const auto answer = answerPageMessage("{\"id\":\"a\nb\"}");
  ASSERT_TRUE(answer.diagnostic.has_value());
  EXPECT_EQ(answer.diagnostic->find('\n'), std::string::npos);
}

}  // namespace
}  // namespace hx
