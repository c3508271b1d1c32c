// The tools against a module that passes on radio traffic outside command mode, end to end:
// --wait runs stay exact, and fixed-delay runs show the traffic as the module sent it.

#include <gtest/gtest.h>

#include "support/emulator.h"
#include "support/expected_transcripts.h"
#include "support/json_parse.h"
#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

using namespace std::chrono_literals;
using test::Emulator;
using test::Json;
using test::run_program;

struct TrafficCase {
  const char* name;
  std::string data;
  std::chrono::milliseconds every;
};

rfsim::Settings with_traffic(const TrafficCase& traffic) {
  rfsim::Settings settings;
  settings.remote_data = traffic.data;
  settings.remote_every = traffic.every;
  return settings;
}

// Lines of their own; bytes with no line end, so that the last of them runs into the "OK" to
// "+++"; and so many of them within the guard time that they fill more than a long line.
const auto traffic_cases =
    testing::Values(TrafficCase{"Lines", "hello\r", 20ms}, TrafficCase{"NoLineEnd", "ping", 20ms},
                    TrafficCase{"AFloodWithNoLineEnd", "ping", 5ms});

// Whether `byte` is one of the traffic's, as sent, as a line at another speed garbles it (the
// emulator sets the top bit), or a line end.
bool traffic_byte(char byte, const std::string& data) {
  for (const char sent : data) {
    if (byte == sent || byte == static_cast<char>(sent | 0x80)) return true;
  }
  return byte == '\r' || byte == '\n';
}

class TrafficUnderWait : public testing::TestWithParam<TrafficCase> {
protected:
  // What the run itself wrote to the module. While the port has the settings it was found
  // with (a pseudo-terminal's have ECHO on), its line echoes the traffic back to the module:
  // before the tool has set the line up, and after the tool has put the settings back. An echo
  // right before "+++" breaks the module's guard time; the tool then sends "+++" once more
  // after one.
  static std::string run_wire(const Emulator& module) {
    const std::string wire = module.wire();
    const std::size_t plus = wire.find('+');
    const std::size_t end = wire.find("atcn\r");
    if (plus == std::string::npos || end == std::string::npos) return wire;
    const std::string echoed = wire.substr(0, plus) + wire.substr(end + 5);
    for (const char byte : echoed)
      EXPECT_TRUE(traffic_byte(byte, GetParam().data)) << "not an echo of the traffic: " << wire;
    std::string own = wire.substr(plus, end + 5 - plus);
    if (plus > 0 && own.starts_with("++++++")) own.erase(0, 3);
    return own;
  }
};

TEST_P(TrafficUnderWait, RfqueryReadsEveryValue) {
  Emulator module(with_traffic(GetParam()));
  const test::RunResult run = run_program({RFQUERY_PATH, "--json", module.port(), "3"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "{\"id\":\"3332\",\"my\":\"0\",\"bd\":\"3\",\"sl\":\"4086D1E5\",\"sh\":\"13A200\","
            "\"ch\":\"C\",\"ni\":\" \",\"ee\":\"0\",\"pl\":\"4\"}\n");
  EXPECT_EQ(run_wire(module),
            "+++atid\r\natmy\r\natbd\r\natsl\r\natsh\r\natch\r\natni\r\natee\r\natpl\r\natcn\r");
  EXPECT_FALSE(module->in_command_mode());
}

TEST_P(TrafficUnderWait, RfconfigSetsEveryValue) {
  Emulator module(with_traffic(GetParam()));
  const test::RunResult run =
      run_program({RFCONFIG_PATH, "--wait", module.port(), "1234", "5", "6", "3", "3"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run_wire(module), "+++atid1234\r\natmy5\r\natdl6\r\natbd3\r\natcn\r");
  EXPECT_EQ(module->value("ID"), "1234");
  EXPECT_EQ(module->value("MY"), "5");
  EXPECT_EQ(module->value("DL"), "6");
  EXPECT_FALSE(module->in_command_mode());
}

TEST_P(TrafficUnderWait, RfsendGetsEachOrdersOwnAnswer) {
  rfsim::Settings settings = with_traffic(GetParam());
  settings.nodes = 2;
  Emulator module(settings);
  const test::RunResult run = run_program(
      {RFSEND_PATH, "--wait", "--json", module.port(), "3", "atnt5", "atnd", "atsh", "atnix"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "[{\"order\":\"atnt5\",\"reply\":\"OK\"},{\"order\":\"atnd\",\"reply\":["
                     "{\"my\":\"1\",\"sh\":\"13A200\",\"sl\":\"40B00001\",\"db\":\"25\",\"ni\":"
                     "\"NODE1\"},{\"my\":\"2\",\"sh\":\"13A200\",\"sl\":\"40B00002\",\"db\":\"26\","
                     "\"ni\":\"NODE2\"}]},{\"order\":\"atsh\",\"reply\":\"13A200\"},{\"order\":"
                     "\"atnix\",\"reply\":\"OK\"}]\n");
  EXPECT_EQ(run_wire(module), "+++atnt5\r\natnd\r\natsh\r\natnix\r\natcn\r");
  EXPECT_FALSE(module->in_command_mode());
}

INSTANTIATE_TEST_SUITE_P(Traffic, TrafficUnderWait, traffic_cases, test::ByName());

struct FixedCase {
  const char* name;
  std::vector<std::string> argv;
  std::string transcript; // without the traffic
};

class TrafficWithFixedDelays : public testing::TestWithParam<FixedCase> {};

// The traffic comes while the tool waits out the guard time, and is shown whole: take out the
// echo of "+++" (which may fall among its bytes) and every piece of it, and the tool's own
// transcript remains. The traffic resumes only well after the run.
TEST_P(TrafficWithFixedDelays, ShowTheTrafficAsItCame) {
  rfsim::Settings settings;
  settings.remote_data = "<radio>";
  settings.remote_every = 300ms;
  Emulator module(settings);
  const test::RunResult run = run_program(test::with_port(GetParam().argv, module.port()));
  EXPECT_EQ(run.status, 0) << run.err;
  std::string own = run.err;
  const std::size_t echo = own.find("+++\n");
  ASSERT_NE(echo, std::string::npos) << run.err;
  own.erase(echo, 4);
  own.insert(0, "+++\n");
  std::size_t pieces = 0;
  for (std::size_t at = own.find("<radio>"); at != std::string::npos; at = own.find("<radio>")) {
    EXPECT_LT(at, own.find("OK\n")) << "traffic after the module entered command mode";
    own.erase(at, 7);
    ++pieces;
  }
  EXPECT_GE(pieces, 2U) << run.err;
  EXPECT_TRUE(test::transcript_is(own, GetParam().transcript)) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Tools, TrafficWithFixedDelays,
    testing::Values(FixedCase{"Rfquery", {RFQUERY_PATH, "{port}", "3"}, test::factory_transcript},
                    FixedCase{"Rfsend",
                              {RFSEND_PATH, "{port}", "3", "atid", "atdl"},
                              "+++\nOK\natid\r\n3332\natdl\r\n0\natcn\n"}),
    test::ByName());

} // namespace
