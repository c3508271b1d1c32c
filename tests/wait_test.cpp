// Answer-driven runs of the built tools: --wait, --json and the speed mode auto.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/emulator.h"
#include "support/expected_transcripts.h"
#include "support/json_parse.h"
#include "support/json_tool.h"
#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::Json;
using test::run_program;

// Runs the built tools against an emulated module and checks three things: the exit status, the
// two output streams and the bytes that reached the module. Transcripts and error lines are
// expected on the error stream, JSON on standard output. Parameterised cases carry a "{port}"
// placeholder, since the port is known only once a test has built its own Emulator; no emulator is
// shared. Status 0 stands for a run whose orders were all answered, 3 for one with an ERROR answer
// and 4 for a module that gave no answer in time.
std::vector<std::string> with_port(std::vector<std::string> argv, const std::string& port) {
  for (std::string& arg : argv) {
    if (arg == "{port}") arg = port;
  }
  return argv;
}

// The transcript and the wire are compared whole, so a case must spell out each line end: orders
// end in CR LF on the wire, the closing atcn in CR alone.
struct WaitCase {
  const char* name;
  std::vector<std::string> argv;
  std::string transcript;
  std::string wire;
};

class WaitRun : public testing::TestWithParam<WaitCase> {};

TEST_P(WaitRun, FollowsTheAnswersAndEndsAsSoonAsTheModuleIsDone) {
  Emulator module; // guard time 1 s
  const test::RunResult run = run_program(with_port(GetParam().argv, module.port()));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, GetParam().transcript);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(module.wire(), GetParam().wire);
  EXPECT_FALSE(module->in_command_mode());
  // The module's guard time and a few ms per answer, against 2.5 s of fixed delays.
  EXPECT_GE(run.seconds, 1.0);
  EXPECT_LT(run.seconds, 1.5);
}

// Rfconfig's transcript ends in two OKs: the first answers atbd3, the second an atcn that is not
// shown, while Rfsend does show its atcn. The timeout of 1500 stays above the 1000 ms guard time,
// so no warning about a short timeout appears in the exact transcript.
INSTANTIATE_TEST_SUITE_P(
    Tools, WaitRun,
    testing::Values(
        WaitCase{"Rfquery",
                 {RFQUERY_PATH, "--wait", "{port}", "3"},
                 test::factory_transcript + "OK\n",
                 "+++atid\r\natmy\r\natbd\r\natsl\r\natsh\r\natch\r\natni\r\natee\r\natpl\r\n"
                 "atcn\r"},
        WaitCase{"Rfconfig",
                 {RFCONFIG_PATH, "-w", "{port}", "1", "2", "3", "3", "3"},
                 "+++\nOK\natid1\r\nOK\natmy2\r\nOK\natdl3\r\nOK\natbd3\r\nOK\nOK\n",
                 "+++atid1\r\natmy2\r\natdl3\r\natbd3\r\natcn\r"},
        WaitCase{"Rfsend",
                 {RFSEND_PATH, "-w", "--timeout", "1500", "{port}", "3", "atid", "atnione"},
                 "+++\nOK\natid\r\n3332\natnione\r\nOK\natcn\nOK\n",
                 "+++atid\r\natnione\r\natcn\r"}),
    test::ByName());

// An ERROR does not stop the query: atbd and its answer follow directly after the failed atmy, and
// atcn is still sent and answered. The error only shows in the final status.
TEST(Wait, AnErrorAnswerEndsWithStatus3AfterLeavingCommandMode) {
  rfsim::Settings settings;
  settings.error_command = "MY";
  Emulator module(settings);
  const test::RunResult run = run_program({RFQUERY_PATH, "--wait", module.port(), "3"});
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.err.find("atmy:ERROR\natbd:3\n"), std::string::npos) << run.err;
  // The size is tested first because size() - 3 would wrap around on a shorter text and substr
  // would then throw instead of failing the check.
  EXPECT_TRUE(run.err.size() >= 3 && run.err.substr(run.err.size() - 3) == "OK\n");
  EXPECT_TRUE(module.wire().ends_with("atcn\r")) << module.wire();
  EXPECT_FALSE(module->in_command_mode());
}

TEST(Wait, AModuleThatFallsSilentEndsWithStatus4AfterAtcn) {
  rfsim::Settings settings;
  // The OK to "+++" does not count towards this limit: atid and atmy use up the two answers, and
  // atbd is the first order left without one.
  settings.answer_limit = 2;
  Emulator module(settings);
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--wait", "--timeout", "1200", module.port(), "3"});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, "+++\nOK\natid:3332\natmy:0\natbd:\nNo answer from the module on " +
                         module.port() + " at 9600 bit/s\n")
      << "the module answered at this speed: no hint at another";
  // After the silence at atbd the six remaining queries are skipped and atcn follows at once.
  EXPECT_EQ(module.wire(), "+++atid\r\natmy\r\natbd\r\natcn\r");
  EXPECT_EQ(run.out, "");
  // One guard time of 1 s and one timeout of 1.2 s make 2.2 s. Waiting out the six skipped queries
  // as well would add 7.2 s and break this bound.
  EXPECT_LT(run.seconds, 3.5);
}

TEST(Wait, AModuleAtAnotherSpeedEndsWithStatus4AfterAtcn) {
  Emulator module; // 9600 bit/s; the tool runs at its default 19200
  const test::RunResult run =
      run_program({RFSEND_PATH, "--json", "--timeout", "400", module.port(), "4", "atid"});
  EXPECT_EQ(run.status, 4);
  // No "OK" to "+++", and none to a second one after a guard time of silence.
  EXPECT_EQ(run.err, "Warning: --timeout 400 is shorter than the module's usual guard time of "
                     "1000 ms: only the wait for its answer to +++ lasts longer, 2200 ms\n"
                     "+++\n+++\natcn\nNo answer from the module on " +
                         module.port() + " at 19200 bit/s\n" + test::speed_hint);
  // Two tries of "+++" stand back to back, then atcn. It is sent although no OK ever came, and
  // atid is never sent.
  EXPECT_EQ(module.wire(), "++++++atcn\r");
  EXPECT_EQ(run.out, "[{\"order\":\"atid\",\"reply\":null}]\n")
      << "the JSON of a run that got no answer: how far it got";
}

// The module leaves command mode at atcn's CR: a line feed after it would be data, sent over the
// air as a packet of its own after every run. Fixed delays keep their six bytes.
struct AtcnCase {
  const char* name;
  std::vector<std::string> argv;
  std::string atcn;
};

class AtcnEnd : public testing::TestWithParam<AtcnCase> {};

TEST_P(AtcnEnd, IsTheCrAloneWhenTheRunFollowsTheAnswers) {
  Emulator module;
  const test::RunResult run = run_program(test::with_port(GetParam().argv, module.port()));
  EXPECT_EQ(run.status, 0) << run.err;
  // The leading line feed belongs to the order before, so atcn must start right after a complete
  // line. With "atcn\r" expected, a trailing line feed would make the match fail.
  EXPECT_TRUE(module.wire().ends_with("\n" + GetParam().atcn)) << module.wire();
  EXPECT_FALSE(module->in_command_mode());
  std::this_thread::sleep_for(std::chrono::milliseconds(300)); // a packet's time to go out
  // The fixed-delay case is left out, because its line feed comes after command mode has ended and
  // may well go out as a packet.
  if (GetParam().atcn == "atcn\r") {
    for (const rfsim::Packet& packet : module.get().transmitted())
      ADD_FAILURE() << "over the air: '" << packet.bytes << "'";
  }
}

// The first four cases show that --wait, --json and auto each suffice on their own to make the run
// follow the answers. The last has none of them and serves as the contrast.
INSTANTIATE_TEST_SUITE_P(
    Tools, AtcnEnd,
    testing::Values(
        AtcnCase{"Rfquery", {RFQUERY_PATH, "--wait", "-p", "id", "{port}", "3"}, "atcn\r"},
        AtcnCase{
            "Rfconfig", {RFCONFIG_PATH, "--json", "{port}", "1", "2", "3", "3", "3"}, "atcn\r"},
        AtcnCase{"Rfsend", {RFSEND_PATH, "--wait", "{port}", "3", "atid"}, "atcn\r"},
        AtcnCase{"Auto", {RFSEND_PATH, "{port}", "auto", "atid"}, "atcn\r"},
        AtcnCase{"FixedDelays", {RFSEND_PATH, "{port}", "3", "atid"}, "atcn\r\n"}),
    test::ByName());

struct AutoCase {
  const char* name;
  int bd;
  std::string found;
};

class AutoSpeed : public testing::TestWithParam<AutoCase> {};

TEST_P(AutoSpeed, FindsTheModuleAndRunsAtItsSpeed) {
  rfsim::Settings settings;
  settings.bd = GetParam().bd;
  Emulator module(settings);
  const test::RunResult run = run_program({RFQUERY_PATH, module.port(), "auto"});
  EXPECT_EQ(run.status, 0);
  // Joining the two texts demands that the found line stands directly before the first answer,
  // with nothing printed between them.
  EXPECT_NE(run.err.find(GetParam().found + "\natid:3332\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("atbd:" + std::to_string(GetParam().bd) + "\n"), std::string::npos);
  const std::vector<rfsim::Chunk> chunks = module.chunks();
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(chunks.back().bytes, "atcn\r");
  EXPECT_EQ(chunks.back().host_rate, rfsim::rate_of_bd(static_cast<std::uint32_t>(settings.bd)));
  // Each try that failed waited out its answer: the guard time before the next "+++" held.
  const std::vector<double> gaps = test::gaps_ms(chunks);
  // Gap i lies before chunk i + 1, so gap 0 precedes the second try, hence i + 2 in the message.
  // The loop ends at the first chunk that is not "+++", which is the first order after the try
  // that succeeded.
  for (std::size_t i = 0; i + 1 < chunks.size() && chunks[i + 1].bytes == "+++"; ++i) {
    EXPECT_GE(gaps[i], test::min_guard_ms) << "before try " << i + 2;
  }
}

INSTANTIATE_TEST_SUITE_P(Speeds, AutoSpeed,
                         // The program on a pseudo-terminal at one speed; every speed, and no
                         // module at any, on the simulated clock (sim_run_test.cpp).
                         testing::Values(AutoCase{
                             "At115200", 7, "Found the module at 115200 bit/s (speed_mode 7)"}),
                         test::ByName());

// The name holds quotes and a backslash, so it comes back intact only if the JSON escapes both.
// Eight members are compared by text; the ninth, ee, is the refused one and must be present as
// null rather than missing.
TEST(Json, RfqueryPrintsTheNineAnswersWithErrorsAsNull) {
  rfsim::Settings settings;
  settings.ni = "Roof \"A\"\\1";
  settings.error_command = "EE";
  Emulator module(settings);
  const test::RunResult run = run_program({RFQUERY_PATH, "--json", module.port(), "3"});
  EXPECT_EQ(run.status, 3);
  const std::optional<Json> json = test::JsonReader::parse(run.out);
  ASSERT_TRUE(json.has_value()) << run.out;
  ASSERT_EQ(json->kind, Json::Kind::object);
  const std::map<std::string, std::string> expected = {
      {"id", "3332"},          {"my", "0"},      {"bd", "3"},
      {"sl", "4086D1E5"},      {"sh", "13A200"}, {"ch", "C"},
      {"ni", "Roof \"A\"\\1"}, {"pl", "4"}};
  EXPECT_EQ(json->members.size(), 9U);
  for (const auto& [key, value] : expected) {
    // Checked with ASSERT because at() on a missing key would throw.
    ASSERT_EQ(json->members.count(key), 1U) << key;
    EXPECT_EQ(json->members.at(key).text, value) << key;
  }
  EXPECT_EQ(json->members.at("ee").kind, Json::Kind::null);
  EXPECT_NE(run.err.find("atni:Roof \"A\"\\1\n"), std::string::npos) << "the transcript stays";
}

// Five orders cover the ways an entry can end up: a hidden key, an order too long to be sent, one
// the module answers with ERROR, a plain answer, and raw control bytes. Both kinds of failure give
// a null reply, and each order keeps its place in the array.
TEST(Json, RfsendPrintsEachOrderWithItsReplyAndKeysHidden) {
  Emulator module;
  const std::string too_long(600, 'x');
  const std::string control = "at\x01\x1b\xff";
  const test::RunResult run = run_program({RFSEND_PATH, "--json", module.port(), "3", "atky0011",
                                           too_long, "at\"q\\", "atid", control});
  EXPECT_EQ(run.status, 3) << "an ERROR answer outranks a refused order";
  const std::optional<Json> json = test::JsonReader::parse(run.out);
  ASSERT_TRUE(json.has_value()) << run.out;
  ASSERT_EQ(json->kind, Json::Kind::array);
  ASSERT_EQ(json->items.size(), 5U);
  const auto order = [&json](std::size_t i) { return json->items[i].members.at("order"); };
  const auto reply = [&json](std::size_t i) { return json->items[i].members.at("reply"); };
  EXPECT_EQ(order(0).text, "atky****");
  EXPECT_EQ(reply(0).text, "OK");
  EXPECT_EQ(order(1).text, too_long);
  EXPECT_EQ(reply(1).kind, Json::Kind::null) << "refused, not sent";
  EXPECT_EQ(order(2).text, "at\"q\\");
  EXPECT_EQ(reply(2).kind, Json::Kind::null) << "ERROR";
  EXPECT_EQ(reply(3).text, "3332");
  // The byte 0xFF can never occur in UTF-8, so it comes back as the three bytes EF BF BD, which
  // encode the replacement character U+FFFD.
  EXPECT_EQ(order(4).text, "at\x01\x1b\xEF\xBF\xBD")
      << "control bytes escaped and read back, a byte that is not UTF-8 replaced";
  EXPECT_TRUE(test::parses_with_json_tool(run.out));
  EXPECT_EQ(run.out.find("0011"), std::string::npos) << "the key must not show";
}

} // namespace
