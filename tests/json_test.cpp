// The JSON text of the tools: valid UTF-8 passes as is, anything else becomes U+FFFD, and
// the few characters JSON cannot hold raw are escaped.

#include <gtest/gtest.h>

#include "output/json.h"

namespace {

const std::string replacement = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

TEST(JsonString, EscapesQuotesBackslashesAndControlCharacters) {
  EXPECT_EQ(json_string(""), "\"\"");
  EXPECT_EQ(json_string("3332"), "\"3332\"");
  EXPECT_EQ(json_string("a\"b\\c/"), "\"a\\\"b\\\\c/\"");
  EXPECT_EQ(json_string(std::string("\x01\t\n\r\x1f\x7f", 6)),
            "\"\\u0001\\u0009\\u000A\\u000D\\u001F\\u007F\"");
  EXPECT_EQ(json_string(std::string("a\0b", 3)), "\"a\\u0000b\"");
  // The C1 controls, valid UTF-8 that a terminal acts on: CSI (U+009B) clears it as ESC [ does.
  EXPECT_EQ(json_string("\xC2\x80\xC2\x9B"
                        "2J\xC2\xA0"),
            "\"\\u0080\\u009B2J\xC2\xA0\"");
}

TEST(JsonString, PassesValidUtf8AsIs) {
  EXPECT_EQ(json_string("Caf\xC3\xA9"), "\"Caf\xC3\xA9\"");           // 2 bytes
  EXPECT_EQ(json_string("\xE2\x82\xAC"), "\"\xE2\x82\xAC\"");         // euro sign, 3 bytes
  EXPECT_EQ(json_string("\xF0\x9F\x93\xA1"), "\"\xF0\x9F\x93\xA1\""); // antenna, 4 bytes
  EXPECT_EQ(json_string("\xC2\xA0\xF4\x8F\xBF\xBF"), "\"\xC2\xA0\xF4\x8F\xBF\xBF\"");
  EXPECT_EQ(json_string("\xED\x9F\xBF\xEE\x80\x80"), "\"\xED\x9F\xBF\xEE\x80\x80\"");
}

struct InvalidCase {
  const char* name;
  std::string bytes;
  std::string json; // with R for each U+FFFD
};

class JsonInvalidUtf8 : public testing::TestWithParam<InvalidCase> {};

// One U+FFFD for each longest start of a sequence that cannot go on, as decoders commonly do
// (Python's "replace", the WHATWG decoder).
TEST_P(JsonInvalidUtf8, BecomesTheReplacementCharacter) {
  std::string expected;
  for (const char ch : GetParam().json)
    expected += ch == 'R' ? replacement : std::string(1, ch);
  EXPECT_EQ(json_string(GetParam().bytes), "\"" + expected + "\"");
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, JsonInvalidUtf8,
    testing::Values(InvalidCase{"LoneContinuation", "a\x80z", "aRz"},
                    InvalidCase{"LoneLeadAtEnd", "a\xC3", "aR"},
                    InvalidCase{"LeadBeforeAscii", "\xC3(", "R("},
                    InvalidCase{"Overlong", "\xC0\xAF", "RR"},
                    InvalidCase{"OverlongThreeBytes", "\xE0\x80\xAF", "RRR"},
                    InvalidCase{"Surrogate", "\xED\xA0\x80", "RRR"},
                    InvalidCase{"AboveUnicode", "\xF4\x90\x80\x80", "RRRR"},
                    InvalidCase{"NeverALead", "\xFF\xFE", "RR"},
                    InvalidCase{"TruncatedThreeBytes", "\xE2\x82z", "Rz"},
                    InvalidCase{"TruncatedFourBytes", "\xF0\x9F\x93", "R"},
                    InvalidCase{"HostileMix", "\xff\xfe\xc3\x28\x80", "RRR(R"}),
    [](const testing::TestParamInfo<InvalidCase>& param) { return param.param.name; });

TEST(JsonAnswer, ARefusalAndNoAnswerAreNullAValueIsAValue) {
  const struct {
    Answer answer;
    const char* json;
  } cases[] = {
      {{AnswerStatus::no_answer, {}, {}}, "null"},
      {{AnswerStatus::unknown, {}, {}}, "null"},
      {{AnswerStatus::stopped, {}, {}}, "null"},
      {{AnswerStatus::error, {}, {}}, "null"},
      {{AnswerStatus::invalid_parameter, "3332", {}}, "null"},
      {{AnswerStatus::ok, {}, {}}, "\"OK\""},
      {{AnswerStatus::ok, "3332", {}}, "\"3332\""},
      // A module's value that reads like a refusal is a value all the same.
      {{AnswerStatus::ok, "ERROR", {}}, "\"ERROR\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(json_answer(c.answer), c.json) << c.json;
}

} // namespace
