// Which answer lines can be a parameter's value: radio data that arrives where an answer is
// awaited must not become one.

#include <gtest/gtest.h>

#include "catalog/answer_fit.h"
#include "support/param_name.h"

namespace {

struct FitCase {
  const char* name;
  const char* letters;
  const char* line;
  bool fits;
};

class AnswerFit : public testing::TestWithParam<FitCase> {};

TEST_P(AnswerFit, HoldsTheAnswerToTheCatalogsType) {
  EXPECT_EQ(fits_parameter(make_request(GetParam().letters), GetParam().line), GetParam().fits);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnswerFit,
    testing::Values(
        // Numbers: hex digits, as many as the width holds.
        FitCase{"IdFourDigits", "id", "3332", true}, FitCase{"IdOneDigit", "ID", "0", true},
        FitCase{"IdFiveDigits", "id", "33320", false}, FitCase{"ChTwoDigits", "ch", "1A", true},
        FitCase{"ChThreeDigits", "ch", "1A0", false},
        FitCase{"SlEightDigits", "sl", "4086D1E5", true},
        FitCase{"SlNineDigits", "sl", "4086D1E50", false},
        FitCase{"LowerCaseHex", "my", "ffff", true}, FitCase{"NotHex", "my", "12G4", false},
        FitCase{"Blank", "id", " ", false}, FitCase{"SignedNumber", "pl", "-1", false},
        FitCase{"OkForANumber", "id", "OK", false},
        FitCase{"ErrorForANumber", "pl", "ERROR", false},
        // Texts: printable, within NI's 20 characters; OK and ERROR are never one.
        FitCase{"NiASpace", "ni", " ", true}, FitCase{"NiText", "ni", "kitchen", true},
        FitCase{"NiTwentyCharacters", "ni", "abcdefghijklmnopqrst", true},
        FitCase{"NiTwentyOneCharacters", "ni", "abcdefghijklmnopqrstu", false},
        FitCase{"NiControlByte", "ni", "ki\x01tchen", false},
        FitCase{"NiHighByte", "ni",
                "k\xc3\xbc"
                "che",
                false},
        FitCase{"NiOk", "ni", "OK", false}, FitCase{"NiError", "ni", "ERROR", false},
        // What the catalog does not read takes any answer.
        FitCase{"Action", "wr", "OK", true}, FitCase{"Key", "ky", "OK", true},
        FitCase{"UnknownCommand", "zz", "whatever", true}),
    test::ByName());

// A set answers OK, which is no value but is no read either.
TEST(AnswerFit, ASetTakesAnyAnswer) {
  EXPECT_TRUE(fits_parameter(make_request("id", "1234"), "OK"));
}

} // namespace
