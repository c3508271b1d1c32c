// The JSON reader of the files the tools take in, and the profile document on top of it.

#include <gtest/gtest.h>

#include "output/json_reader.h"
#include "output/profile_document.h"
#include "support/param_name.h"

namespace {

TEST(JsonReader, ReadsEveryKindWithEscapesAndKeepsTheOrderOfMembers) {
  JsonValue value;
  JsonFault fault;
  // The raw literal hands the backslashes to the reader untouched. The surrogate pair d83d, de00
  // must come out as one character of four bytes, F0 9F 98 80, not as two halves.
  ASSERT_TRUE(read_json(R"( {"b":[1,-2.5e3,true,false,null],"a":"x\"\\\/\n\u00e9\ud83d\ude00"} )",
                        value, fault))
      << fault.message;
  ASSERT_EQ(value.kind, JsonValue::Kind::object);
  ASSERT_EQ(value.members.size(), 2U);
  // "b" stands before "a" in the text, so a reader that sorted its members by name would fail
  // here.
  EXPECT_EQ(value.members[0].first, "b");
  const JsonValue& items = value.members[0].second;
  ASSERT_EQ(items.items.size(), 5U);
  EXPECT_EQ(items.items[1].text, "-2.5e3");
  EXPECT_TRUE(items.items[2].truth);
  EXPECT_EQ(items.items[4].kind, JsonValue::Kind::null);
  EXPECT_EQ(value.members[1].second.text, "x\"\\/\n\xC3\xA9\xF0\x9F\x98\x80");
}

struct FaultCase {
  const char* name;
  const char* text;
  std::size_t line;
  std::size_t column;
  const char* message;
};

class JsonFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(JsonFaults, NameTheLineAndColumn) {
  JsonValue value;
  JsonFault fault;
  ASSERT_FALSE(read_json(GetParam().text, value, fault));
  EXPECT_EQ(fault.place.line, GetParam().line);
  EXPECT_EQ(fault.place.column, GetParam().column);
  EXPECT_EQ(fault.message, GetParam().message);
}

// In MissingColon the second line has two blanks, "a" in columns 3 to 5 and a blank, so the 1 is
// at 7. A text that ends too soon is faulted one past its last character: four characters give
// column 5. In LeadingZero the 0 is a whole value, so the 1 is left over.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonFaults,
    testing::Values(FaultCase{"MissingColon", "{\n  \"a\" 1}", 2, 7,
                              "expected ':' after the member name"},
                    FaultCase{"TrailingComma", "[1,]", 1, 4, "unexpected ']'"},
                    FaultCase{"Empty", "", 1, 1, "the text ends where a value should be"},
                    FaultCase{"Unterminated", "\"abc", 1, 5, "the text ends inside a string"},
                    FaultCase{"RawLineEnd", "\"a\nb\"", 1, 3,
                              "a control character inside a string (byte 0x0A)"},
                    FaultCase{"LoneSurrogate", "\"\\ud800x\"", 1, 8, "a lone high surrogate"},
                    FaultCase{"LeadingZero", "01", 1, 2, "more after the end of the value"},
                    FaultCase{"TwoValues", "{} {}", 1, 4, "more after the end of the value"},
                    FaultCase{"BadEscape", "\"\\q\"", 1, 3, "unknown escape \\q"}),
    test::ByName());

TEST(JsonReader, RefusesNestingDeeperThanAnyFileOfOurs) {
  JsonValue value;
  JsonFault fault;
  // A reader that calls itself for each bracket would run out of stack on this unless it limits
  // the depth.
  EXPECT_FALSE(read_json(std::string(100000, '['), value, fault));
  EXPECT_EQ(fault.message, "nested too deeply");
}

TEST(ProfileDocument, ReadsBackWhatItWrites) {
  // The quotes inside the ni value make the writer escape them and the reader undo it.
  const std::string text =
      profile_text({{"hv", "1744"}, {"sl", "4086D1E5"}}, {{"ni", "a \"b\""}, {"ch", "C"}});
  ProfileDocument document;
  JsonFault fault;
  ASSERT_TRUE(read_profile_document(text, document, fault)) << fault.message;
  ASSERT_EQ(document.identity.size(), 2U);
  EXPECT_EQ(document.identity[1].value, "4086D1E5");
  ASSERT_EQ(document.parameters.size(), 2U);
  EXPECT_EQ(document.parameters[0].value, "a \"b\"");
  EXPECT_EQ(document.parameters[1].name, "ch");
}

class ProfileFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(ProfileFaults, NameThePlace) {
  ProfileDocument document;
  JsonFault fault;
  ASSERT_FALSE(read_profile_document(GetParam().text, document, fault));
  EXPECT_EQ(fault.message, GetParam().message);
  EXPECT_EQ(fault.place.line, GetParam().line);
  EXPECT_EQ(fault.place.column, GetParam().column);
}

// A wrong value is placed at the value, an unknown or repeated name at the name, a missing member
// at the start of the object. In OtherVersion the format member fills columns 2 to 27, the comma
// is 28, version and its colon 29 to 38, so the 2 is at 39.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileFaults,
    testing::Values(FaultCase{"NotAnObject", "[]", 1, 1, "the profile is an array, not an object"},
                    FaultCase{"NoFormat", "{}", 1, 1, "no \"format\": not an rftools profile"},
                    FaultCase{"OtherFormat", "{\"format\":\"x\"}", 1, 11,
                              "the format is not \"rftools-profile\""},
                    FaultCase{"OtherVersion", "{\"format\":\"rftools-profile\",\"version\":2}", 1,
                              39, "version 2 is not one this program reads (1)"},
                    FaultCase{"NumberValue",
                              "{\"format\":\"rftools-profile\",\"version\":1,\"identity\":{},\n"
                              "\"parameters\":{\"ch\":12}}",
                              2, 20, "the value of \"ch\" is a number, not a string"},
                    FaultCase{"TwiceInAnyCase",
                              "{\"format\":\"rftools-profile\",\"version\":1,\"identity\":{},\n"
                              "\"parameters\":{\"ch\":\"C\",\"CH\":\"D\"}}",
                              2, 24, "\"CH\" stands twice in \"parameters\""},
                    FaultCase{"UnknownMember",
                              "{\"format\":\"rftools-profile\",\"version\":1,\"extra\":{}}", 1, 41,
                              "unknown member \"extra\""},
                    FaultCase{"NoParameters",
                              "{\"format\":\"rftools-profile\",\"version\":1,\"identity\":{}}", 1,
                              1, "no \"parameters\""}),
    test::ByName());

} // namespace
