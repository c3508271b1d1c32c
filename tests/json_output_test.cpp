// --json, one rule for the three tools: each value is the module's answer as text, an ERROR
// or no answer is null; rfconfig shows the values set and accepted; JSON comes for every run
// that got as far as the module, status 4 included, and never for a usage error or a port
// failure. Every output is read back by Python's parser.

#include <gtest/gtest.h>

#include "support/emulator.h"
#include "support/json_tool.h"
#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;
using test::with_port;

// One run of a tool against a module set up to refuse a command or fall silent, with the exit
// status and the whole standard output it must give.
struct JsonCase {
  const char* name;
  std::vector<std::string> argv; // "{port}" stands for the emulated module's port
  std::string error_command;     // a command the module answers ERROR
  int answer_limit;              // lines the module answers before it falls silent; -1: all
  int status;
  std::string out;
};

class JsonOutput : public testing::TestWithParam<JsonCase> {};

TEST_P(JsonOutput, FollowsTheOneRuleForEveryStatus) {
  rfsim::Settings settings;
  // Named without the "at" and in capitals: "MY" makes the module refuse atmy.
  settings.error_command = GetParam().error_command;
  // The "OK" to "+++" does not count towards the limit: with 2, rfquery still gets id and my, and
  // bd is the first null.
  settings.answer_limit = GetParam().answer_limit;
  Emulator module(settings);
  const test::RunResult run = run_program(with_port(GetParam().argv, module.port()));
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  // The exact comparison pins the order of the keys, the spacing and the closing newline, which a
  // parser would let pass.
  EXPECT_EQ(run.out, GetParam().out);
  EXPECT_TRUE(test::parses_with_json_tool(run.out));
}

// One character more than the longest order rfsend sends, 511.
const std::string too_long(512, 'x');
// The end of rfquery's object from sl on, for runs in which the module answers none of these. It
// closes the brace and the line, so what goes before it must end with a comma.
const std::string rfquery_rest =
    "\"sl\":null,\"sh\":null,\"ch\":null,\"ni\":null,\"ee\":null,\"pl\":null}\n";

// In rfconfig's cases an empty third value sends a bare atdl, so dl shows the module's own "0"
// instead of a value set. A refused value or order does not stop the run: with "MY" refused, dl
// and bd are still set and the status is 3; after the order that is too long, atid still gets its
// 3332 and the status is 1. In the UTF-8 case the pair C3 A9 passes unchanged, while each lone E9
// becomes EF BF BD, the replacement character.
INSTANTIATE_TEST_SUITE_P(
    Tools, JsonOutput,
    testing::Values(
        JsonCase{"RfqueryNoAnswerAfterTwo",
                 {RFQUERY_PATH, "--json", "--timeout", "1200", "{port}", "3"},
                 "",
                 2,
                 4,
                 "{\"id\":\"3332\",\"my\":\"0\",\"bd\":null," + rfquery_rest},
        JsonCase{"RfconfigAccepted",
                 {RFCONFIG_PATH, "--json", "{port}", "1234", "1", "2", "3", "3"},
                 "",
                 -1,
                 0,
                 "{\"id\":\"1234\",\"my\":\"1\",\"dl\":\"2\",\"bd\":\"3\"}\n"},
        JsonCase{"RfconfigEmptyValueReadsTheParameter",
                 {RFCONFIG_PATH, "--json", "{port}", "1", "2", "", "3", "3"},
                 "",
                 -1,
                 0,
                 "{\"id\":\"1\",\"my\":\"2\",\"dl\":\"0\",\"bd\":\"3\"}\n"},
        JsonCase{"RfconfigRefusedIsNull",
                 {RFCONFIG_PATH, "--json", "{port}", "1", "2", "3", "3", "3"},
                 "MY",
                 -1,
                 3,
                 "{\"id\":\"1\",\"my\":null,\"dl\":\"3\",\"bd\":\"3\"}\n"},
        JsonCase{"RfconfigWrite",
                 {RFCONFIG_PATH, "--json", "--write", "{port}", "1", "2", "3", "3", "3"},
                 "",
                 -1,
                 0,
                 "{\"id\":\"1\",\"my\":\"2\",\"dl\":\"3\",\"bd\":\"3\",\"wr\":\"OK\"}\n"},
        JsonCase{"RfconfigNoAnswerAfterTwo",
                 {RFCONFIG_PATH, "--json", "--timeout=1200", "--write", "{port}", "1", "2", "3",
                  "3", "3"},
                 "",
                 2,
                 4,
                 "{\"id\":\"1\",\"my\":\"2\",\"dl\":null,\"bd\":null,\"wr\":null}\n"},
        JsonCase{"RfsendErrorIsNull",
                 {RFSEND_PATH, "--json", "{port}", "3", "atid", "atch", "atwr"},
                 "CH",
                 -1,
                 3,
                 "[{\"order\":\"atid\",\"reply\":\"3332\"},{\"order\":\"atch\",\"reply\":null},"
                 "{\"order\":\"atwr\",\"reply\":\"OK\"}]\n"},
        JsonCase{"RfsendRefusedOrder",
                 {RFSEND_PATH, "--json", "{port}", "3", too_long, "atid"},
                 "",
                 -1,
                 1,
                 "[{\"order\":\"" + too_long +
                     "\",\"reply\":null},{\"order\":\"atid\",\"reply\":\"3332\"}]\n"},
        JsonCase{
            "RfsendNoAnswerAfterOne",
            {RFSEND_PATH, "--json", "--timeout", "1200", "{port}", "3", "atid", "atmy", "atch"},
            "",
            1,
            4,
            "[{\"order\":\"atid\",\"reply\":\"3332\"},{\"order\":\"atmy\",\"reply\":null},"
            "{\"order\":\"atch\",\"reply\":null}]\n"},
        JsonCase{"RfsendUtf8PassesAndOtherBytesAreReplaced",
                 {RFSEND_PATH, "--json", "{port}", "3", "atniCaf\xC3\xA9", "atni\xE9t\xE9"},
                 "",
                 -1,
                 3,
                 "[{\"order\":\"atniCaf\xC3\xA9\",\"reply\":null},"
                 "{\"order\":\"atni\xEF\xBF\xBDt\xEF\xBF\xBD\",\"reply\":null}]\n"}),
    test::ByName());

// The port opens, so this is no port failure: the run ends with 4 and still prints its object,
// with all nine values null.
TEST(JsonOutput, ComesForARunAtAWrongSpeedToo) {
  Emulator module; // 9600 bit/s; the tool runs at its default 19200
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--json", "--timeout", "1000", module.port()});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.out, "{\"id\":null,\"my\":null,\"bd\":null," + rfquery_rest);
  EXPECT_TRUE(test::parses_with_json_tool(run.out));
}

// A run that must end before it has anything to report, with the status that tells why: 2 for a
// usage error, 255 for a port failure.
struct NoJsonCase {
  const char* name;
  std::vector<std::string> argv;
  int status;
};

class NoJson : public testing::TestWithParam<NoJsonCase> {};

// Standard output must stay empty, not hold an empty object or nulls, so that a script can tell
// these runs from one in which the module was silent. The reason goes to standard error, whose
// wording is not pinned here.
TEST_P(NoJson, ForAUsageErrorOrAPortFailure) {
  Emulator module;
  const test::RunResult run = run_program(with_port(GetParam().argv, module.port()));
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err, "");
}

// The value of 41 characters is one over the 40 that rfconfig takes. The last two cases name a
// path of their own instead of the emulator's port: one does not exist, the other opens but is no
// terminal, and both must end with 255.
INSTANTIATE_TEST_SUITE_P(
    Runs, NoJson,
    testing::Values(
        NoJsonCase{"WrongCount", {RFQUERY_PATH, "--json"}, 2},
        NoJsonCase{"UnknownSpeed", {RFSEND_PATH, "--json", "{port}", "9", "atid"}, 2},
        NoJsonCase{"ValueTooLong",
                   {RFCONFIG_PATH, "--json", "{port}", std::string(41, '1'), "2", "3", "3", "3"},
                   2},
        NoJsonCase{"MissingDevice", {RFQUERY_PATH, "--json", "/nonexistent/ttyUSB9"}, 255},
        NoJsonCase{
            "NotASerialPort", {RFCONFIG_PATH, "--json", "/dev/null", "1", "2", "3", "3"}, 255}),
    test::ByName());

} // namespace
