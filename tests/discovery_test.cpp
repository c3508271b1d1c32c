// Answers of several lines under --wait, end to end: node discovery (ATND) with its records
// and closing line, and answers that go on past their first line. The next order's answer is
// always its own.

#include <gtest/gtest.h>

#include <cstdio>

#include "support/emulator.h"
#include "support/json_parse.h"
#include "support/json_tool.h"
#include "support/param_name.h"
#include "support/stand_in.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::Json;
using test::run_program;
using test::with_port;

std::string hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

// Remote module `index` as the emulator plays it: MY, SH, SL, DB and NI.
std::vector<std::string> node_values(int index) {
  const auto n = static_cast<unsigned>(index);
  return {hex(n), "13A200", hex(0x40B00000U + n), hex(0x24U + n), "NODE" + std::to_string(n)};
}

// The nodes' records as the transcript shows them, each ended by its empty line.
std::string records_shown(const std::vector<int>& nodes) {
  std::string shown;
  for (const int index : nodes) {
    for (const std::string& value : node_values(index))
      shown += value + '\n';
    shown += '\n';
  }
  return shown;
}

// Checks that `reply` is the JSON array of `nodes`' records.
void expect_records(const Json& reply, const std::vector<int>& nodes) {
  ASSERT_EQ(reply.kind, Json::Kind::array);
  ASSERT_EQ(reply.items.size(), nodes.size());
  const char* const keys[] = {"my", "sh", "sl", "db", "ni"};
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Json& record = reply.items[i];
    ASSERT_EQ(record.kind, Json::Kind::object);
    EXPECT_EQ(record.members.size(), 5U);
    const std::vector<std::string> values = node_values(nodes[i]);
    for (std::size_t k = 0; k < 5; ++k) {
      ASSERT_EQ(record.members.count(keys[k]), 1U) << keys[k];
      EXPECT_EQ(record.members.at(keys[k]).text, values[k]) << keys[k] << " of node " << nodes[i];
    }
  }
}

// rfsend's JSON: one object per order; the reply of each.
std::vector<Json> replies(const std::string& out) {
  const std::optional<Json> json = test::JsonReader::parse(out);
  if (!json || json->kind != Json::Kind::array) {
    ADD_FAILURE() << "not a JSON array: " << out;
    return {};
  }
  std::vector<Json> found;
  for (const Json& item : json->items)
    found.push_back(item.members.count("reply") == 1 ? item.members.at("reply") : Json{});
  return found;
}

struct DiscoveryCase {
  const char* name;
  int nodes;
  std::string order;
  std::vector<int> found;
};

class Discovery : public testing::TestWithParam<DiscoveryCase> {};

// NT is set to 0.5 s first, so that each run takes little longer than the guard time and NT;
// a wait for NT plus the (long) timeout instead of the closing line would take 4 s more.
TEST_P(Discovery, TakesTheRecordsToTheClosingLineBeforeTheNextOrder) {
  rfsim::Settings settings;
  settings.nodes = GetParam().nodes;
  Emulator module(settings);
  const std::string& order = GetParam().order;
  const test::RunResult run = run_program({RFSEND_PATH, "--wait", "--json", "--timeout", "4000",
                                           module.port(), "3", "atnt5", order, "atid"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "+++\nOK\natnt5\r\nOK\n" + order + "\r\n" + records_shown(GetParam().found) +
                         "\natid\r\n3332\natcn\nOK\n")
      << "the records as they came, then the closing line, then the next order";
  EXPECT_EQ(module.wire(), "+++atnt5\r\n" + order + "\r\natid\r\natcn\r");
  const std::vector<Json> got = replies(run.out);
  ASSERT_EQ(got.size(), 3U) << run.out;
  EXPECT_EQ(got[0].text, "OK");
  expect_records(got[1], GetParam().found);
  EXPECT_EQ(got[2].kind, Json::Kind::string);
  EXPECT_EQ(got[2].text, "3332") << "the next order's own answer";
  EXPECT_TRUE(test::parses_with_json_tool(run.out));
  EXPECT_GE(run.seconds, 1.5);
  EXPECT_LT(run.seconds, 4.5) << "the closing line ends the wait";
  EXPECT_FALSE(module->in_command_mode());
}

INSTANTIATE_TEST_SUITE_P(Orders, Discovery,
                         testing::Values(DiscoveryCase{"NoNodeInRange", 0, "atnd", {}},
                                         DiscoveryCase{"OneNode", 1, "ATND", {1}},
                                         DiscoveryCase{
                                             "ThreeNodesInMixedCase", 3, "AtNd", {1, 2, 3}},
                                         DiscoveryCase{"OneByItsName", 3, "atndNODE2", {2}},
                                         DiscoveryCase{"ByNameAfterASpace", 3, "ATND NODE3", {3}},
                                         DiscoveryCase{"NobodyByThatName", 3, "atndKITCHEN", {}}),
                         test::ByName());

TEST(Discovery, WithTheModulesOwnNtTheRunTakesTwoAndAHalfSeconds) {
  rfsim::Settings settings;
  settings.nodes = 2;
  Emulator module(settings);
  const test::RunResult run =
      run_program({RFSEND_PATH, "--wait", "--json", module.port(), "3", "atnd", "atmy"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<Json> got = replies(run.out);
  ASSERT_EQ(got.size(), 2U) << run.out;
  expect_records(got[0], {1, 2});
  EXPECT_EQ(got[1].text, "0");
  EXPECT_GE(run.seconds, 1.0 + 2.5);
}

// An NT set earlier in the run, or by a run before, is waited for: on the simulated clock
// (sim_run_test.cpp).

TEST(Discovery, AnErrorAnswerIsNullAndTheRunGoesOn) {
  rfsim::Settings settings;
  settings.nodes = 2;
  settings.error_command = "ND";
  Emulator module(settings);
  const test::RunResult run =
      run_program({RFSEND_PATH, "--wait", "--json", module.port(), "3", "atnd", "atid"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "+++\nOK\natnt\r\n19\natnd\r\nERROR\natid\r\n3332\natcn\nOK\n");
  const std::vector<Json> got = replies(run.out);
  ASSERT_EQ(got.size(), 2U) << run.out;
  EXPECT_EQ(got[0].kind, Json::Kind::null);
  EXPECT_EQ(got[1].text, "3332");
}

// A module whose closing line never comes: the wait ends NT and the timeout after the order,
// with the records that came, and the next order still gets its own answer.
TEST(Discovery, WithoutTheClosingLineTheWaitEndsAfterNtAndTheTimeout) {
  test::Play play;
  play.settings.nodes = 2;
  play.reshape = [](const std::string& bytes) { return bytes == "\r" ? std::string() : bytes; };
  test::StandIn module(play);
  const test::RunResult run = run_program({RFSEND_PATH, "--wait", "--json", "--timeout", "1200",
                                           module.port(), "3", "atnt5", "atnd", "atid"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "+++\nOK\natnt5\r\nOK\natnd\r\n" + records_shown({1, 2}) + "atid\r\n3332\natcn\nOK\n");
  const std::vector<Json> got = replies(run.out);
  ASSERT_EQ(got.size(), 3U) << run.out;
  expect_records(got[1], {1, 2});
  EXPECT_EQ(got[2].text, "3332");
  EXPECT_GE(run.seconds, 1.0 + 0.5 + 1.2);
}

// Answers that go on past their first line, sent at once or a byte time after another. The
// JSON keeps the first line as before; the rest is shown and is nobody's answer.
struct GoingOnCase {
  const char* name;
  std::string order;
  std::string answer;  // the module's own answer to `order`
  std::string instead; // what the line carries in its place
  std::string first;   // the reply in the JSON
  std::string shown;   // the transcript's lines of the answer
  std::chrono::microseconds byte_time;
};

class GoingOn : public testing::TestWithParam<GoingOnCase> {};

TEST_P(GoingOn, TheRestIsTakenBeforeTheNextOrder) {
  const GoingOnCase& c = GetParam();
  test::Play play;
  play.reshape = [c](const std::string& bytes) { return bytes == c.answer ? c.instead : bytes; };
  play.byte_time = c.byte_time;
  test::StandIn module(play);
  const test::RunResult run =
      run_program({RFSEND_PATH, "--wait", "--json", module.port(), "3", c.order, "atmy", "atch"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "+++\nOK\n" + c.order + "\r\n" + c.shown + "atmy\r\n0\natch\r\nC\natcn\nOK\n");
  const std::vector<Json> got = replies(run.out);
  ASSERT_EQ(got.size(), 3U) << run.out;
  EXPECT_EQ(got[0].text, c.first);
  EXPECT_EQ(got[1].text, "0");
  EXPECT_EQ(got[2].text, "C");
  EXPECT_EQ(module.wire(), "+++" + c.order + "\r\natmy\r\natch\r\natcn\r");
}

constexpr std::chrono::microseconds at_9600{1042};
constexpr std::chrono::microseconds at_once{0};

INSTANTIATE_TEST_SUITE_P(Answers, GoingOn,
                         testing::Values(GoingOnCase{"ThreeLinesAByteTimeApart", "atvl", "ERROR\r",
                                                     "VL 10EF\rBOOT 1.0\rRF 2.3\r", "VL 10EF",
                                                     "VL 10EF\nBOOT 1.0\nRF 2.3\n", at_9600},
                                         GoingOnCase{"ThreeLinesAtOnce", "atvl", "ERROR\r",
                                                     "VL 10EF\rBOOT 1.0\rRF 2.3\r", "VL 10EF",
                                                     "VL 10EF\nBOOT 1.0\nRF 2.3\n", at_once},
                                         GoingOnCase{"AReadOfTheModulesOwnAtOnce", "atid", "3332\r",
                                                     "3332\rAND MORE\r", "3332", "3332\nAND MORE\n",
                                                     at_once}),
                         test::ByName());

} // namespace
