// What the tools' own lines say where a user would otherwise be left guessing: how a short
// remote address was read, the summary of a run over every node that Ctrl-C stopped, and AP
// when --api's speed search meets a module in AT mode.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/emulator.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;

rfsim::Settings network_of(int nodes) {
  rfsim::Settings settings;
  settings.ap = 1;
  settings.nodes = nodes;
  return settings;
}

// "--remote 15" is MY 0x15, not a part of some 64-bit address: the line that says no node
// answered says how the address was read.
TEST(RemoteAddress, OfFewDigitsIsNamedAsTheMyItWasReadAs) {
  Emulator module(network_of(1)); // node 1 has MY 1; none has MY 0x15
  const test::RunResult run =
      run_program({RFQUERY_PATH, "-q", "-p", "id", "--remote", "15", module.port(), "3"});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, "No answer from the remote module with MY 0x15 (an address of 1 to 4 hex "
                     "digits is a node's MY; its 64-bit address has 16) - the transmission "
                     "failed\n");
}

// Whether the module has received a remote AT command frame for node `node` of rfsim's
// network: its 64-bit address (SH 13A200, SL 40B00000 + node) on the wire.
bool asked_node(const Emulator& module, int node) {
  const std::string address = {'\x00', '\x13', '\xA2', '\x00',
                               '\x40', '\xB0', '\x00', static_cast<char>(node)};
  return module.wire().find(address) != std::string::npos;
}

// Ctrl-C while a node's answer is still to come: the tool ends by the signal, and its last
// line still sums the run up, naming the node that the stop came before.
TEST(RemoteAllStopped, EndsWithTheSummaryOfTheNodesThatAnswered) {
  rfsim::Settings settings = network_of(3);
  settings.faults.late = {{3, std::chrono::milliseconds(60000)}}; // node 3 answers a minute late
  Emulator module(settings);
  test::Running running({RFQUERY_PATH, "-q", "--timeout", "50000", "-p", "id", "--remote", "all",
                         module.port(), "3"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (!asked_node(module, 3) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(asked_node(module, 3)) << "node 3 was never asked";
  // Nodes 1 and 2 answer within their radio delay, 30 ms: a second is ample.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  running.signal(SIGINT);
  const test::RunResult run = running.finish();
  EXPECT_EQ(run.signal, SIGINT) << run.err;
  EXPECT_EQ(run.err, "2 of 3 nodes answered - the stop came before 0013A20040B00003 \"NODE3\" "
                     "answered\n");
}

// Speed mode auto with --api finds a module in AT mode (AP=0, the factory's) and names AP: it
// answers no frame at any speed, but "+++" at its own. It is left out of command mode.
TEST(ApiAutoSpeed, NamesApWhenTheModuleAnswersInAtMode) {
  Emulator module; // AP=0, 9600 bit/s
  const test::RunResult run = run_program({RFQUERY_PATH, "--api", "-q", module.port(), "auto"});
  EXPECT_EQ(run.status, 4);
  // The search's own lines stay with --quiet: each speed it tries, and where it found it.
  EXPECT_TRUE(
      run.err.ends_with("Found the module at 9600 bit/s (speed_mode 3)\n"
                        "The module answers in AT command mode (AP=0), not to these frames: "
                        "--api needs AP=1: set it with rfsend --wait " +
                        module.port() + " 3 atap1 atwr\n"))
      << run.err;
  EXPECT_NE(module.wire().find("+++atap\ratcn\r"), std::string::npos) << module.wire();
  // The next run finds it as ever.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200)); // the module's guard time
  EXPECT_EQ(run_program({RFQUERY_PATH, "-w", "-p", "id", module.port(), "3"}).status, 0);
}

} // namespace
