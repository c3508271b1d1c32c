// -q, --quiet: no transcript; what the tool itself says (an error line, a hint, the summary of a
// load or of a discovery) stays, and so does every byte on the line and the exit status.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/emulator.h"
#include "support/expected_transcripts.h"
#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;

struct QuietCase {
  const char* name;
  std::vector<std::string> args; // "{port}" stands for the module's port
  int ap = 0;                    // the module's API mode
};

std::vector<std::string> with_port(const std::vector<std::string>& args, const Emulator& module) {
  std::vector<std::string> argv;
  for (const std::string& arg : args)
    argv.push_back(arg == "{port}" ? module.port() : arg);
  return argv;
}

class Quiet : public testing::TestWithParam<QuietCase> {};

// The same run with and without the option: the line and the status alike, the transcript gone.
TEST_P(Quiet, ShowsNoTranscriptAndSendsTheSame) {
  rfsim::Settings settings;
  settings.ap = GetParam().ap;
  Emulator shown_module(settings);
  const test::RunResult shown = run_program(with_port(GetParam().args, shown_module));
  ASSERT_NE(shown.err, "");
  Emulator quiet_module(settings);
  std::vector<std::string> quiet = GetParam().args;
  quiet.insert(quiet.begin() + 1, "--quiet");
  const test::RunResult run = run_program(with_port(quiet, quiet_module));
  EXPECT_EQ(run.status, shown.status);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, shown.out);
  // Frame ids start where the process id says: in API mode two runs differ in them only.
  if (GetParam().ap == 0) {
    EXPECT_EQ(quiet_module.wire(), shown_module.wire());
  } else {
    EXPECT_EQ(quiet_module.wire().size(), shown_module.wire().size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tools, Quiet,
    testing::Values(
        QuietCase{"RfqueryFixedDelays", {RFQUERY_PATH, "{port}", "3"}},
        QuietCase{"RfqueryJson", {RFQUERY_PATH, "--json", "-p", "id,d5", "{port}", "3"}},
        QuietCase{"RfqueryApi", {RFQUERY_PATH, "--api", "-p", "id", "{port}", "3"}, 1},
        QuietCase{"RfconfigWait", {RFCONFIG_PATH, "-w", "{port}", "1", "2", "3", "3", "3"}},
        QuietCase{"RfsendFixedDelays", {RFSEND_PATH, "{port}", "3", "atid", "atvr"}}),
    test::ByName());

TEST(QuietRun, KeepsTheLineThatSaysTheModuleFellSilent) {
  rfsim::Settings settings;
  settings.answer_limit = 2;
  Emulator module(settings);
  const test::RunResult run = run_program({RFQUERY_PATH, "-qw", module.port(), "3"});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, "No answer from the module on " + module.port() + " at 9600 bit/s\n");
}

TEST(QuietRun, KeepsTheHintAtAnotherSpeed) {
  Emulator module; // 9600 bit/s; the tool runs at 19200
  const test::RunResult run =
      run_program({RFSEND_PATH, "-q", "--wait", module.port(), "4", "atid"});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, "No answer from the module on " + module.port() + " at 19200 bit/s\n" +
                         test::speed_hint);
}

TEST(QuietRun, KeepsTheRefusalOfATooLongOrder) {
  Emulator module;
  const std::string order = "at" + std::string(510, 'x');
  const test::RunResult run = run_program({RFSEND_PATH, module.port(), "3", order, "--quiet"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Too long order to execute:" + order + "\n");
  EXPECT_EQ(module.wire(), "+++atcn\r\n");
}

TEST(QuietRun, KeepsTheSummaryOfADiscoveryThatFoundNoNode) {
  rfsim::Settings settings;
  settings.ap = 1; // none of the network answers: the module has no nodes in range
  Emulator module(settings);
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--quiet", "--remote", "all", module.port(), "3"});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, "No remote module answered the discovery\n");
}

TEST(QuietRun, KeepsWhatALoadChanged) {
  Emulator module;
  const std::string path = testing::TempDir() + "quiet-" + std::to_string(getpid()) + ".json";
  ASSERT_EQ(run_program({RFQUERY_PATH, "--save", path, module.port(), "3"}).status, 0);
  ASSERT_EQ(run_program({RFSEND_PATH, "-w", module.port(), "3", "atpl2"}).status, 0);
  const test::RunResult load =
      run_program({RFCONFIG_PATH, "-q", "--load", path, module.port(), "3"});
  std::remove(path.c_str());
  EXPECT_EQ(load.status, 0) << load.err;
  EXPECT_EQ(load.err, "pl: \"2\" -> \"4\"\n");
}

// A line the module refused ends the run with 3; --quiet keeps the line that says which.
struct RefusedCase {
  const char* name;
  std::vector<std::string> args; // "{port}" stands for the module's port
  const char* error_command;     // the command the module answers ERROR to
  int ap;
  const char* said;
};

class QuietRefusal : public testing::TestWithParam<RefusedCase> {};

TEST_P(QuietRefusal, KeepsTheLineThatSaysWhatTheModuleRefused) {
  rfsim::Settings settings;
  settings.error_command = GetParam().error_command;
  settings.ap = GetParam().ap;
  Emulator module(settings);
  const test::RunResult run = run_program(with_port(GetParam().args, module));
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, GetParam().said);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, QuietRefusal,
    testing::Values(RefusedCase{"RfsendUnknownCommand",
                                {RFSEND_PATH, "-q", "--wait", "{port}", "3", "atzz"},
                                "",
                                0,
                                "The module answered ERROR to atzz\n"},
                    RefusedCase{"RfsendKeyHidden",
                                {RFSEND_PATH, "-q", "--wait", "{port}", "3", "atky1234"},
                                "KY",
                                0,
                                "The module answered ERROR to atky****\n"},
                    RefusedCase{"RfqueryRead",
                                {RFQUERY_PATH, "-q", "-w", "-p", "id,my", "{port}", "3"},
                                "ID",
                                0,
                                "The module answered ERROR to atid\n"},
                    RefusedCase{"RfconfigSet",
                                {RFCONFIG_PATH, "-q", "-w", "{port}", "1234", "1", "2", "3", "3"},
                                "ID",
                                0,
                                "The module answered ERROR to atid1234\n"},
                    RefusedCase{"RfqueryApi",
                                {RFQUERY_PATH, "-q", "--api", "-p", "id,my", "{port}", "3"},
                                "ID",
                                1,
                                "The module answered ERROR to atid\n"},
                    RefusedCase{
                        "RfconfigApi",
                        {RFCONFIG_PATH, "-q", "--api", "{port}", "1234", "1", "2", "3", "3"},
                        "ID",
                        1,
                        "The module answered ERROR to atid1234\n"}),
    test::ByName());

// In API mode too the tool's own lines stay: a remote node's No answer line and the summary
// after it, and rfsend's refusal of an order that is no AT command.
rfsim::Settings network_with_unreachable_node() {
  rfsim::Settings settings;
  settings.ap = 1;
  settings.nodes = 2;
  settings.unreachable = {2};
  return settings;
}

TEST(QuietApiRun, KeepsTheNoAnswerLineOfANodeAndNoHeadings) {
  Emulator module(network_with_unreachable_node());
  const test::RunResult all =
      run_program({RFQUERY_PATH, "-q", "-p", "id", "--remote", "all", module.port(), "3"});
  EXPECT_EQ(all.status, 4);
  EXPECT_EQ(all.err, "No answer from the remote module 0013A20040B00002 - the transmission failed\n"
                     "1 of 2 nodes answered - no answer from 0013A20040B00002 \"NODE2\"\n");
  const test::RunResult one = run_program(
      {RFQUERY_PATH, "-q", "-p", "id", "--remote", "0013A20040B00002", module.port(), "3"});
  EXPECT_EQ(one.status, 4);
  EXPECT_EQ(one.err,
            "No answer from the remote module 0013A20040B00002 - the transmission failed\n");
}

TEST(QuietApiRun, KeepsTheRefusalOfAnOrderThatIsNoAtCommand) {
  rfsim::Settings settings;
  settings.ap = 1;
  Emulator module(settings);
  const test::RunResult run =
      run_program({RFSEND_PATH, "-q", "--api", module.port(), "3", "hello", "atid"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Not an AT command:hello\n");
}

} // namespace
