// What rfconfig --load reports against what it did: every parameter of the profile in exactly
// one of set, unchanged, skipped (with why) and refused, whatever ended the run; and a value
// that command mode cannot carry (a factory NI of " ") compared and restored like any other.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/emulator.h"
#include "support/json_tool.h"
#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;

std::string profile_file(const std::string& name, const std::string& parameters) {
  const std::string path =
      testing::TempDir() + "report-" + std::to_string(getpid()) + "-" + name + ".json";
  std::ofstream(path) << "{\"format\":\"rftools-profile\",\"version\":1,\"identity\":"
                         "{\"hv\":\"1744\"},\"parameters\":{"
                      << parameters << "}}\n";
  return path;
}

// A module that falls silent after `answered` lines of the load.
struct Silence {
  const char* name;
  int answered;
  std::string parameters;
  std::string json;
};

class LoadReportAfterSilence : public testing::TestWithParam<Silence> {};

TEST_P(LoadReportAfterSilence, ListsEachParameterAsWhatBecameOfIt) {
  rfsim::Settings settings;
  settings.answer_limit = GetParam().answered;
  Emulator module(settings);
  const std::string path = profile_file(GetParam().name, GetParam().parameters);
  const test::RunResult run = run_program(
      {RFCONFIG_PATH, "--json", "--timeout", "300", "--load", path, module.port(), "3"});
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_EQ(run.out, GetParam().json) << run.err;
  EXPECT_TRUE(test::parses_with_json_tool(run.out));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadReportAfterSilence,
    testing::Values(
        // The four reads (hv ni pl id) and the sets of ni and pl: what the module took is set,
        // and changed is true although the run ends with 4.
        Silence{"Halfway", 6, "\"ni\":\"hall\",\"pl\":\"2\",\"id\":\"1234\"",
                "{\"changed\":true,\"set\":{\"ni\":{\"from\":\" \",\"to\":\"hall\"},"
                "\"pl\":{\"from\":\"4\",\"to\":\"2\"}},\"unchanged\":[],"
                "\"skipped\":{\"id\":\"its set had no answer\"},\"refused\":{}}\n"},
        // Among the reads, after hv and ni: nothing was set, each parameter says why.
        Silence{"AmongTheReads", 2, "\"ni\":\"hall\",\"pl\":\"2\"",
                "{\"changed\":false,\"set\":{},\"unchanged\":[],\"skipped\":{\"pl\":\"not "
                "read: no answer\",\"ni\":\"not sent: the run ended before it\"},"
                "\"refused\":{}}\n"}),
    test::ByName());

TEST(LoadReport, AValueTheModuleRefusesIsInRefused) {
  rfsim::Settings settings;
  settings.ap = 1;
  Emulator module(settings);
  const std::string path = profile_file("refused", "\"ee\":\"5\",\"pl\":\"1\",\"sl\":\"1\"");
  const test::RunResult run =
      run_program({RFCONFIG_PATH, "--api", "--json", "--load", path, module.port(), "3"});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(run.out, "{\"changed\":true,\"set\":{\"pl\":{\"from\":\"4\",\"to\":\"1\"}},"
                     "\"unchanged\":[],\"skipped\":{\"sl\":\"identity, never written\"},"
                     "\"refused\":{\"ee\":{\"from\":\"0\",\"to\":\"5\"}}}\n");
}

// An unreachable node: its No answer lines and the partial JSON, no word of a hardware version.
TEST(LoadReport, AnUnreachableRemoteNodeGetsItsNoAnswerLineAndThePartialJson) {
  rfsim::Settings settings;
  settings.ap = 1;
  settings.nodes = 2;
  settings.unreachable = {2};
  Emulator module(settings);
  const std::string path = profile_file("unreachable", "\"ni\":\"roof\"");
  const test::RunResult run = run_program({RFCONFIG_PATH, "--json", "--remote", "0013A20040B00002",
                                           "--load", path, module.port(), "3"});
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_NE(run.err.find("No answer from the remote module 0013A20040B00002 - the transmission "
                         "failed\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("hardware version"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "{\"changed\":false,\"set\":{},\"unchanged\":[],\"skipped\":{\"ni\":\"not "
                     "read: no answer\"},\"refused\":{}}\n");
}

// A factory module renamed "x": the profile's NI " " is drift. API mode restores it; command
// mode cannot send a value that starts with a blank (the module passes over it), says so, sets
// the rest and ends with 3.
TEST(LoadReport, AFactoryNiIsDriftRestoredInApiModeAndRefusedInCommandMode) {
  const std::string path = profile_file("factory", "\"ni\":\" \",\"pl\":\"4\"");
  for (const bool api : {false, true}) {
    SCOPED_TRACE(api ? "API mode" : "command mode");
    rfsim::Settings settings;
    settings.ap = api ? 1 : 0;
    settings.ni = "x";
    Emulator module(settings);
    const std::string mode = api ? "--api" : "--wait";
    ASSERT_EQ(run_program({RFSEND_PATH, mode, module.port(), "3", "atpl2"}).status, 0);
    const test::RunResult check =
        run_program({RFCONFIG_PATH, mode, "--check", "--load", path, module.port(), "3"});
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_EQ(check.out, "ni: \"x\" -> \" \"\npl: \"2\" -> \"4\"\n");
    const test::RunResult load =
        run_program({RFCONFIG_PATH, mode, "--json", "--load", path, module.port(), "3"});
    EXPECT_EQ(module->value("PL"), "4");
    if (api) {
      EXPECT_EQ(load.status, 0) << load.err;
      EXPECT_EQ(module->value("NI"), " ");
      EXPECT_EQ(
          load.out.rfind("{\"changed\":true,\"set\":{\"ni\":{\"from\":\"x\",\"to\":\" \"},", 0), 0U)
          << load.out;
    } else {
      EXPECT_EQ(load.status, 3) << load.err;
      EXPECT_EQ(module->value("NI"), "x");
      EXPECT_NE(load.err.find("ni: \"x\" -> \" \": command mode cannot send a value that starts "
                              "with a blank - load it with --api\n"),
                std::string::npos)
          << load.err;
      EXPECT_NE(load.out.find("\"skipped\":{\"ni\":\"command mode cannot send a value that "
                              "starts with a blank\"}"),
                std::string::npos)
          << load.out;
    }
  }
}

} // namespace
