// rfsend never shows a key that the module would take, wherever in an order it stands: not in
// the transcript, not in a refusal, not in --json.

#include <gtest/gtest.h>

#include "catalog/hide_keys.h"
#include "support/emulator.h"
#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

using test::run_program;

struct KeyCase {
  const char* name;
  std::string order;
  std::string key; // what the module takes as its KY
};

class KeyMasking : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyMasking, HidesEveryKeyTheModuleTakes) {
  test::Emulator module;
  const test::RunResult run =
      run_program({RFSEND_PATH, "--json", module.port(), "3", GetParam().order});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(module->key(), GetParam().key) << "the module took it as a key";
  EXPECT_EQ(run.err.find(GetParam().key), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find(GetParam().key), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"reply\":\"OK\""), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Orders, KeyMasking,
    testing::Values(KeyCase{"LeadingBlank", " atky11223344", "11223344"},
                    KeyCase{"LeadingLineFeed", "\natky99AABB", "99AABB"},
                    KeyCase{"BlanksAndLineFeeds", "\n \n  ATKY77EE", "77EE"},
                    KeyCase{"AfterACarriageReturn", "atid1\ratky55667788", "55667788"},
                    KeyCase{"SecondOfTwoKeys", "atky0A0A\r atky5B5B5B", "5B5B5B"}),
    test::ByName());

TEST(KeyMasking, ARefusedOrderHidesItsKeys) {
  test::Emulator module;
  const std::string order = "atni" + std::string(500, 'x') + "\r\n atkyC0FFEE";
  const test::RunResult run = run_program({RFSEND_PATH, "--json", module.port(), "3", order});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Too long order to execute:"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("C0FFEE"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("C0FFEE"), std::string::npos) << run.out;
}

// A key after a comma, in each place a tool shows an order or a value.
struct ChainedCase {
  const char* name;
  std::vector<std::string> argv;
};

class ChainedKey : public testing::TestWithParam<ChainedCase> {};

TEST_P(ChainedKey, IsHiddenInTheTranscriptAndTheJson) {
  test::Emulator module;
  const test::RunResult run = run_program(test::with_port(GetParam().argv, module.port()));
  EXPECT_GE(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("5A5A"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("5A5A"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ChainedKey,
    testing::Values(
        ChainedCase{"Rfsend", {RFSEND_PATH, "--json", "{port}", "3", "atid1,ky5A5A"}},
        ChainedCase{"RfsendFixedDelays", {RFSEND_PATH, "{port}", "3", "atid1,ky5A5A"}},
        ChainedCase{"RfsendApi", {RFSEND_PATH, "--api", "--json", "{port}", "3", "atid1,ky5A5A"}},
        ChainedCase{"Rfconfig",
                    {RFCONFIG_PATH, "--json", "{port}", "1,ky5A5A", "1", "2", "3", "3"}}),
    test::ByName());

// What the module would see as a KY or NK command, and only that, is masked.
TEST(HideKeys, MasksWhereTheModuleWouldTakeAKey) {
  const std::pair<std::string, std::string> cases[] = {
      {" atky12\r\n", " atky**\r\n"},
      {"\n\natNK12\r\n", "\n\natNK**\r\n"},
      {"atid1\ratky12\r\n", "atid1\ratky**\r\n"},
      {"atky12\r\n atnk345\r\n", "atky**\r\n atnk***\r\n"},
      {"atky1\n2\r\n", "atky***\r\n"}, // a line feed inside a line is part of it
      {"atid ky12\r\n", "atid ky12\r\n"},
      {"x atky12\r\n", "x atky12\r\n"},
      {"\tatky12\r\n", "\tatky12\r\n"}, // only blanks and line feeds are passed over
      {"atid\r\r atky\r\n", "atid\r\r atky\r\n"},
      // The module takes several commands on a line, each after a comma, without "at".
      {"atid1,ky5A5A\r\n", "atid1,ky****\r\n"},
      {"atid1,KY5A5A,nk12,ch\r\n", "atid1,KY****,nk**,ch\r\n"},
      {"atniMy XBee, nK1234\r\n", "atniMy XBee, nK****\r\n"},
      {"atky12,id3\r\n", "atky**,id3\r\n"}, // a key ends at the comma
      {"atid1,atky12\r\n", "atid1,atky**\r\n"},
      {"1,ky5A5A", "1,ky****"}, // rfconfig's value, shown after "atid"
      {"atid1,ky\r\n", "atid1,ky\r\n"},
      {"atid1,idky12\r\n", "atid1,idky12\r\n"},
  };
  for (const auto& [order, shown] : cases)
    EXPECT_EQ(hide_keys(order), shown) << order;
}

} // namespace
