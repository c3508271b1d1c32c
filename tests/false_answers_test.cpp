// Bytes that look like the module's answer but are not: radio data that ends in "OK", and the
// late answers of a run before, arriving inside the module's guard time after "+++". The module
// answers "+++" only once that time has passed; the tools take nothing sooner for its "OK".

#include <gtest/gtest.h>

#include <thread>

#include "support/emulator.h"
#include "support/expected_transcripts.h"
#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

using namespace std::chrono_literals;
using test::Emulator;
using test::run_program;

rfsim::Settings sending_ok_over_the_air() {
  rfsim::Settings settings;
  settings.remote_data = "OK\r";
  settings.remote_every = 300ms;
  return settings;
}

TEST(RadioDataEndingInOk, IsNoAnswerToPlusForRfquery) {
  Emulator module(sending_ok_over_the_air());
  const test::RunResult run = run_program({RFQUERY_PATH, "--json", module.port(), "3"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "{\"id\":\"3332\",\"my\":\"0\",\"bd\":\"3\",\"sl\":\"4086D1E5\",\"sh\":\"13A200\","
            "\"ch\":\"C\",\"ni\":\" \",\"ee\":\"0\",\"pl\":\"4\"}\n")
      << run.err;
}

TEST(RadioDataEndingInOk, IsNoAnswerToPlusForRfconfig) {
  Emulator module(sending_ok_over_the_air());
  const test::RunResult run =
      run_program({RFCONFIG_PATH, "--json", "--write", module.port(), "1234", "1", "2", "3", "3"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(module->value("ID"), "1234");
  EXPECT_EQ(module->value("MY"), "1");
  EXPECT_EQ(module->value("DL"), "2");
  // Nothing of the run went out over the air: every line reached the module in command mode.
  for (const rfsim::Packet& packet : module.get().transmitted())
    EXPECT_EQ(packet.bytes.find("at"), std::string::npos) << packet.bytes << "\n" << run.err;
}

// A fixed-delay discovery ends long before its records; the next run starts while they and the
// late "OK" to its atcn arrive.
TEST(LateAnswersOfTheRunBefore, AreNoAnswerToPlus) {
  rfsim::Settings settings;
  settings.nodes = 3;
  Emulator module(settings);
  const test::RunResult first = run_program({RFSEND_PATH, module.port(), "3", "atnd"});
  ASSERT_EQ(first.status, 0) << first.err;
  std::this_thread::sleep_for(1100ms);
  const test::RunResult second = run_program({RFSEND_PATH, "--json", module.port(), "3", "atid"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, "[{\"order\":\"atid\",\"reply\":\"3332\"}]\n") << second.err;
}

// The user names the module's guard time: an "OK" sooner than it is passed over.
TEST(GuardTimeOption, NamesTheModulesGuardTime) {
  rfsim::Settings settings;
  settings.gt_ms = 100;
  Emulator module(settings);
  const test::RunResult run =
      run_program({RFSEND_PATH, "--json", "--guard-time", "100", module.port(), "3", "atgt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "[{\"order\":\"atgt\",\"reply\":\"64\"}]\n") << run.err;
}

// Without --wait the run keeps its bytes and its timing; when no "OK" to "+++" came at all, it
// ends with status 4 and says so.
struct FixedCase {
  const char* name;
  std::vector<std::string> argv;
  std::string wire;
};

class FixedDelaysWithoutOk : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedDelaysWithoutOk, EndWithStatus4AndTheMessage) {
  Emulator module; // 9600 bit/s; the tools run at 19200
  const test::RunResult run = run_program(test::with_port(GetParam().argv, module.port()));
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_TRUE(run.err.ends_with("\nNo answer from the module on " + module.port() +
                                " at 19200 bit/s\n" + test::speed_hint))
      << run.err;
  EXPECT_EQ(run.err.find("No answer"), run.err.rfind("No answer")) << run.err;
  EXPECT_EQ(module.wire(), GetParam().wire);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, FixedDelaysWithoutOk,
    testing::Values(FixedCase{"Rfconfig",
                              {RFCONFIG_PATH, "{port}", "1234", "1", "2", "3", "4"},
                              "+++atid1234\r\natmy1\r\natdl2\r\natbd3\r\natcn\r\n"},
                    FixedCase{"Rfsend",
                              {RFSEND_PATH, "{port}", "4", "atid", "atch"},
                              "+++atid\r\natch\r\natcn\r\n"}),
    test::ByName());

// A module that answered "+++" keeps status 0, whatever else it answered.
TEST(FixedDelaysWithOk, EndWithStatus0) {
  Emulator module;
  const test::RunResult run = run_program({RFSEND_PATH, module.port(), "3", "atzz"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("No answer"), std::string::npos) << run.err;
}

} // namespace
