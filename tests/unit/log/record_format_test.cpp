// The text of a record: values bare or quoted and escaped, time stamps, whole
// sample records.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "log/record_format.h"
#include "log/unicode_printable.h"

namespace hx {
namespace {

// Runs appendValue on an empty string, so each case compares exactly the bytes that appendValue
// adds and nothing else.
std::string valueText(std::string_view value) {
  std::string out;
  appendValue(out, value);
  return out;
}

// One row of the table: name becomes both the test name and the printed label, input holds raw
// bytes (some with embedded zero bytes or ill-formed UTF-8), and expected holds the exact output
// bytes.
struct ValueCase {
  const char* name;
  std::string input;
  std::string expected;
};

// gtest calls this to print a failing parameter, so a failure shows the row's name rather than a
// byte dump of the struct, which would be unreadable for the ill-formed inputs.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class RecordFormatValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(RecordFormatValue, IsWrittenBareOrQuotedWithEscapes) {
  // The expectations are raw string literals, so R"("\x00")" is six characters of text (quote,
  // backslash, x, two digits, quote), not a zero byte.
  EXPECT_EQ(valueText(GetParam().input), GetParam().expected);
}

// The last argument turns each row's name into the test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordFormatValue,
    ::testing::Values(
        // Bare: ASCII letters, digits and - . _ / @ ^ + only.
        ValueCase{"SystemMessage", "Starting...", "Starting..."},
        ValueCase{"AllBareCharacters", "aZ09-._/@^+", "aZ09-._/@^+"},
        ValueCase{"Empty", "", ""},
        // Any other character quotes the whole value.
        ValueCase{"Space", "Failed to load icon", R"("Failed to load icon")"},
        ValueCase{"Colon", "Windows version:Windows 7", R"("Windows version:Windows 7")"},
        ValueCase{"EqualsSign", "a=b", R"("a=b")"},
        ValueCase{"Percent", "100%", R"("100%")"},
        ValueCase{"Tilde", "~", R"("~")"},
        // Quote and backslash get a backslash.
        ValueCase{"QuotationMark", R"(say "hi")", R"("say \"hi\"")"},
        ValueCase{"Backslash", R"(C:\dir)", R"("C:\\dir")"},
        // The seven named controls.
        ValueCase{"NamedControls", "\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
        ValueCase{"LineFeedKeepsOneLine", "one\ntwo", R"("one\ntwo")"},
        // Other controls below U+0020 and U+007F as \x and two lowercase digits.
        ValueCase{"OtherControls", std::string("\x00\x01\x1b\x1f", 4), R"("\x00\x01\x1b\x1f")"},
        ValueCase{"Delete", "\x7f", R"("\x7f")"},
        // Bytes outside well-formed UTF-8, each on its own.
        ValueCase{"StrayBytes", "a\xff\xfe", R"("a\xff\xfe")"},
        ValueCase{"LoneContinuation", "\x80", R"("\x80")"},
        ValueCase{"CutShortSequence", "\xe4\xb8", R"("\xe4\xb8")"},
        ValueCase{"CutShortBeforeAscii", "\xe4\xb8x", R"("\xe4\xb8x")"},
        ValueCase{"OverlongForm", "\xc0\xaf", R"("\xc0\xaf")"},
        ValueCase{"OverlongThreeBytes", "\xe0\x80\xaf", R"("\xe0\x80\xaf")"},
        ValueCase{"EncodedSurrogate", "\xed\xa0\x80", R"("\xed\xa0\x80")"},
        ValueCase{"PastLastCodePoint", "\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},
        // Non-printable characters as \u or \U with lowercase digits.
        ValueCase{"NoBreakSpace", "a\xc2\xa0" "b", R"("a\u00a0b")"},
        ValueCase{"IdeographicSpace", "\xe3\x80\x80", R"("\u3000")"},
        ValueCase{"C1Control", "\xc2\x85", R"("\u0085")"},
        ValueCase{"SoftHyphen", "\xc2\xad", R"("\u00ad")"},
        ValueCase{"LineSeparator", "\xe2\x80\xa8", R"("\u2028")"},
        ValueCase{"PrivateUseBmp", "\xee\x80\x80", R"("\ue000")"},
        ValueCase{"LanguageTag", "\xf3\xa0\x80\x81", R"("\U000e0001")"},
        ValueCase{"PrivateUsePlane15", "\xf3\xb0\x80\x80", R"("\U000f0000")"},
        // Printable non-ASCII stands as its own UTF-8 bytes.
        ValueCase{"Chinese", "程序已在运行", R"("程序已在运行")"},
        ValueCase{"CombiningMark", "e\xcc\x81", "\"e\xcc\x81\""},
        ValueCase{"Emoji", "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
        ValueCase{"ReplacementCharacterItself", "\xef\xbf\xbd", "\"\xef\xbf\xbd\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Several entries are the code points of the escaped cases above (0xA0, 0xAD, 0x2028, 0x3000,
// 0xE000, 0xE0001, 0xF0000), each expected false, so this table and the quoting agree; 0x110000
// lies past the last code point and must read false as well.
TEST(RecordFormat, PrintableTableFollowsTheUnicodeCategories) {
  struct Case {
    char32_t codePoint;
    bool printable;
  };
  const Case cases[] = {
      {U' ', true},       {U'A', true},     {U'~', true},     {0x1F, false},   {0x7F, false},
      {0xA0, false},      {0xA1, true},     {0xAD, false},    {0x0300, true},  {0x0378, false},
      {0x2028, false},    {0x3000, false},  {0x4E2D, true},   {0xAC00, true},  {0xD7A3, true},
      {0xD7A4, false},    {0xE000, false},  {0xFFFD, true},   {0x1F600, true}, {0x20000, true},
      {0xE0001, false},   {0xF0000, false}, {0x10FFFF, false}, {0x110000, false},
  };
  for (const Case& c : cases) {
    // The cast is needed because C++20 deletes operator<< for char32_t; std::hex then prints a
    // failing code point as, say, U+a0.
    EXPECT_EQ(isPrintable(c.codePoint), c.printable) << std::hex << "U+" << static_cast<unsigned>(c.codePoint);
  }
}

// Offset zero is written as Z, any other as a sign, two-digit hours, a colon and two-digit
// minutes; the ±30 and +45 minute cases check that the minutes come from the remainder, and
// -(3h30m) must give -03:30 with one sign for both fields.
TEST(RecordFormat, TimeIsRfc3339WithOffsetOrZ) {
  struct Case {
    int offsetSeconds;
    const char* expected;
  };
  const Case cases[] = {
      {0, "2024-05-01T13:04:05Z"},
      {8 * 3600, "2024-05-01T13:04:05+08:00"},
      {-5 * 3600, "2024-05-01T13:04:05-05:00"},
      {5 * 3600 + 30 * 60, "2024-05-01T13:04:05+05:30"},
      {-(3 * 3600 + 30 * 60), "2024-05-01T13:04:05-03:30"},
      {5 * 3600 + 45 * 60, "2024-05-01T13:04:05+05:45"},
  };
  for (const Case& c : cases) {
    std::string out;
    // The braces fill a LocalTimeStamp in the order year, month, day, hour, minute, second, offset
    // in seconds; a positive offset such as 8 * 3600 comes out as +08:00.
    appendTimeText(out, {2024, 5, 1, 13, 4, 5, c.offsetSeconds});
    EXPECT_EQ(out, c.expected);
  }
  std::string padded;
  // Year 987 checks that the year is padded to four digits (0987) and the other fields to two.
  appendTimeText(padded, {987, 1, 2, 3, 4, 5, 0});
  EXPECT_EQ(padded, "0987-01-02T03:04:05Z");
}

// Each record is time, level and msg fields joined by single spaces and ended by one line feed;
// time is always quoted because its colons force quoting, while level words and bare-safe messages
// stand unquoted.
TEST(RecordFormat, SampleRecordsStandAsInTheFile) {
  const LocalTimeStamp at130405{2024, 5, 1, 13, 4, 5, 8 * 3600};
  const struct {
    LocalTimeStamp stamp;
    Level level;
    const char* message;
    const char* expected;
  } cases[] = {
      {at130405, Level::Info, "Starting...", "time=\"2024-05-01T13:04:05+08:00\" level=info msg=Starting...\n"},
      {at130405, Level::Info, "Windows version:Windows 10 Version 2004 or later",
       "time=\"2024-05-01T13:04:05+08:00\" level=info msg=\"Windows version:Windows 10 Version 2004 or later\"\n"},
      {{2024, 5, 1, 13, 4, 6, 8 * 3600}, Level::Fatal, "程序已在运行",
       "time=\"2024-05-01T13:04:06+08:00\" level=fatal msg=\"程序已在运行\"\n"},
      {{2024, 5, 1, 13, 9, 41, 8 * 3600}, Level::Info, "Failed to load icon",
       "time=\"2024-05-01T13:09:41+08:00\" level=info msg=\"Failed to load icon\"\n"},
      {{2024, 5, 1, 5, 4, 5, 0}, Level::Warning, "AAA", "time=\"2024-05-01T05:04:05Z\" level=warning msg=AAA\n"},
      // No msg field for an empty message.
      {at130405, Level::Debug, "", "time=\"2024-05-01T13:04:05+08:00\" level=debug\n"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendRecord(out, c.stamp, c.level, c.message);
    EXPECT_EQ(out, c.expected);
  }
}

// The cast from 0..6 relies on Level's numeric order running panic to trace from zero; reordering
// the enumerators would make this loop fail.
TEST(RecordFormat, LevelWords) {
  const char* words[] = {"panic", "fatal", "error", "warning", "info", "debug", "trace"};
  for (std::uint32_t n = 0; n < 7; ++n) EXPECT_EQ(levelWord(static_cast<Level>(n)), words[n]);
}

}  // namespace
}  // namespace hx
