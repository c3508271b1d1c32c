// A network as large as the radio allows, read in one run (--remote all): nothing lost with
// CTS off, a request the radio failed tried again a bounded number of times, more discoveries
// for a noisy channel, and the status line on a terminal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/emulator.h"
#include "support/module_frames.h"
#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;

rfsim::Settings network(int nodes) {
  rfsim::Settings settings;
  settings.ap = 1;
  settings.bd = 7; // 115200 bit/s
  settings.nodes = nodes;
  return settings;
}

std::string address_of(int node) {
  char text[24];
  std::snprintf(text, sizeof text, "0013A20040B%05X", static_cast<unsigned>(node));
  return text;
}

// Node k as rfsim plays it, read as rfquery reads the nine.
std::string node_json(int k) {
  char sl[16];
  std::snprintf(sl, sizeof sl, "%X", 0x40B00000U + static_cast<unsigned>(k));
  char my[16];
  std::snprintf(my, sizeof my, "%X", static_cast<unsigned>(k));
  return std::string("{\"id\":\"3332\",\"my\":\"") + my + "\",\"bd\":\"3\",\"sl\":\"" + sl +
         "\",\"sh\":\"13A200\",\"ch\":\"C\",\"ni\":\"NODE" + std::to_string(k) +
         "\",\"ee\":\"0\",\"pl\":\"4\"}";
}

std::string network_json(int nodes) {
  std::string json = "{";
  for (int k = 1; k <= nodes; ++k)
    json += (k > 1 ? "," : "") + ("\"" + address_of(k) + "\":") + node_json(k);
  return json + "}\n";
}

std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

// Where `got` first differs from `wanted`, for a failure's message: a whole network's JSON
// would bury it.
std::string first_difference(const std::string& got, const std::string& wanted) {
  std::size_t at = 0;
  while (at < got.size() && at < wanted.size() && got[at] == wanted[at])
    ++at;
  const std::size_t from = at > 80 ? at - 80 : 0;
  return "at byte " + std::to_string(at) + ": got ..." + got.substr(from, 160) + "\nwanted ..." +
         wanted.substr(from, 160);
}

// The remote AT command requests (0x17) on the wire, by the node they went to.
std::vector<std::string> remote_requests(const std::string& wire) {
  std::vector<std::string> to;
  for (const std::string& frame : test::frames_in(wire, false)) {
    if (frame.size() < 10 || frame[0] != '\x17') continue;
    std::string address;
    for (std::size_t i = 2; i < 10; ++i) {
      char digits[4];
      std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(frame[i]));
      address += digits;
    }
    to.push_back(address);
  }
  return to;
}

std::size_t count_of(const std::vector<std::string>& values, const std::string& value) {
  return static_cast<std::size_t>(std::count(values.begin(), values.end(), value));
}

class Network : public testing::TestWithParam<int> {};

// The module's serial receive buffer holds 202 bytes; with CTS off (a pseudo-terminal has no
// CTS) whatever the host writes past it is lost. Every node's nine reads, every value right.
TEST_P(Network, ReadInOneRunWithEveryValueRight) {
  Emulator module(network(GetParam()));
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--json", "--remote", "all", module.port(), "7"});
  EXPECT_EQ(run.status, 0) << run.err.substr(0, 2000);
  EXPECT_EQ(count_of(run.out, "\"ni\":\"NODE"), static_cast<std::size_t>(GetParam()));
  EXPECT_TRUE(run.out == network_json(GetParam()))
      << first_difference(run.out, network_json(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Nodes, Network, testing::Values(100, 250),
                         [](const testing::TestParamInfo<int>& nodes) {
                           return "Of" + std::to_string(nodes.param);
                         });

// A node that moved out of reach: its first request goes out three times in all (the radio
// failed it each time), then the node counts as unreachable and the rest of its requests fail
// without going out; the others are read in full.
TEST(ManyNodes, ANodeTheRadioKeepsFailingIsTriedThreeTimesThenCountsAsUnreachable) {
  rfsim::Settings settings = network(3);
  settings.unreachable = {2};
  Emulator module(settings);
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--json", "--remote", "all", module.port(), "7"});
  EXPECT_EQ(run.status, 4) << run.err;
  const std::string nulls = "{\"id\":null,\"my\":null,\"bd\":null,\"sl\":null,\"sh\":null,"
                            "\"ch\":null,\"ni\":null,\"ee\":null,\"pl\":null}";
  EXPECT_EQ(run.out, "{\"" + address_of(1) + "\":" + node_json(1) + ",\"" + address_of(2) +
                         "\":" + nulls + ",\"" + address_of(3) + "\":" + node_json(3) + "}\n");
  const std::vector<std::string> requests = remote_requests(module.wire());
  EXPECT_EQ(count_of(requests, address_of(2)), 3U);
  EXPECT_EQ(count_of(requests, address_of(1)), 9U);
  EXPECT_EQ(count_of(requests, address_of(3)), 9U);
  // Each of its reads still says why it has no value.
  EXPECT_NE(run.err.find("Node " + address_of(2) +
                         " \"NODE2\"\natid:\nNo answer from the remote "
                         "module " +
                         address_of(2) + " - the transmission failed\natmy:\n"),
            std::string::npos)
      << run.err;
}

} // namespace
