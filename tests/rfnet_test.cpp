// rfnet against rfsim's network: the network as a table, JSON and a graph; one change of the
// whole network that strands no node, or moves nothing when a node cannot take it.

#include <gtest/gtest.h>

#include <string>

#include "support/emulator.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;

rfsim::Settings network(int nodes) {
  rfsim::Settings settings;
  settings.ap = 1;
  settings.bd = 7;
  settings.nodes = nodes;
  return settings;
}

// Every node's value of `name`, keyed by address, as rfquery --remote all reads them.
std::string values_of(Emulator& module, const std::string& name) {
  return run_program({RFQUERY_PATH, "--json", "-p", name, "--remote", "all", module.port(), "7"})
      .out;
}

std::string local_value(Emulator& module, const std::string& name) {
  return run_program({RFQUERY_PATH, "--api", "--json", "-p", name, module.port(), "7"}).out;
}

TEST(RfnetList, ATableOfTheNodesByAddressWithTheirSignalInDbm) {
  Emulator module(network(3));
  const test::RunResult run = run_program({RFNET_PATH, "list", module.port(), "7"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "ADDRESS           MY  NI     RSSI\n"
                     "0013A20040B00001  1   NODE1  -37\n"
                     "0013A20040B00002  2   NODE2  -38\n"
                     "0013A20040B00003  3   NODE3  -39\n");
}

TEST(RfnetList, JsonAndGraphvizForms) {
  Emulator module(network(2));
  const test::RunResult json = run_program({RFNET_PATH, "--json", "list", module.port(), "7"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out,
            "[{\"address\":\"0013A20040B00001\",\"my\":\"1\",\"ni\":\"NODE1\",\"rssi_dbm\":-37},"
            "{\"address\":\"0013A20040B00002\",\"my\":\"2\",\"ni\":\"NODE2\",\"rssi_dbm\":-38}]\n");
  const test::RunResult dot = run_program({RFNET_PATH, "list", "--dot", module.port(), "7"});
  EXPECT_EQ(dot.status, 0) << dot.err;
  EXPECT_TRUE(dot.out.starts_with("graph network {\n")) << dot.out;
  EXPECT_NE(dot.out.find("\" -- \"0013A20040B00002\" [label=\"-38 dBm\"];\n"), std::string::npos)
      << dot.out;
  EXPECT_NE(dot.out.find("shape=doublecircle"), std::string::npos) << dot.out;
}

TEST(RfnetList, NoNodeIsNoAnswer) {
  Emulator module(network(0));
  const test::RunResult run = run_program({RFNET_PATH, "list", module.port(), "7"});
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_EQ(run.out, "ADDRESS  MY  NI  RSSI\n");
  EXPECT_NE(run.err.find("No remote module answered the discovery\n"), std::string::npos);
}

TEST(RfnetSet, ANewPanIdMovesEveryNodeThenTheLocalModuleAndTheyAllFollow) {
  Emulator module(network(3));
  const test::RunResult run = run_program({RFNET_PATH, "set", module.port(), "7", "id=2001"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("id=2001: 3 nodes and the local module; the discovery on the new values "
                         "found 3 of them\n"),
            std::string::npos)
      << run.err;
  // The local module is applied last, after every node's AC, and the discovery follows it.
  const std::size_t local = run.err.rfind("OK\natac\r\nOK\natnd\r\n");
  const std::size_t node = run.err.rfind("Node 0013A20040B00003 \"NODE3\"\natac\r\nOK\n");
  EXPECT_TRUE(node != std::string::npos && local != std::string::npos && node < local)
      << run.err;
  EXPECT_EQ(local_value(module, "id"), "{\"id\":\"2001\"}\n");
  EXPECT_EQ(values_of(module, "id"),
            "{\"0013A20040B00001\":{\"id\":\"2001\"},\"0013A20040B00002\":{\"id\":\"2001\"},"
            "\"0013A20040B00003\":{\"id\":\"2001\"}}\n");
}

TEST(RfnetSet, ANodeThatCannotTakeTheValuesMovesNothing) {
  rfsim::Settings settings = network(3);
  settings.unreachable = {2};
  Emulator module(settings);
  const test::RunResult run =
      run_program({RFNET_PATH, "--json", "set", module.port(), "7", "id=2001", "ch=D"});
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_NE(run.err.find("Node 0013A20040B00002 \"NODE2\" did not take id=2001 ch=D"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("Nothing was applied"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "{\"applied\":false,\"nodes\":{\"0013A20040B00001\":\"unchanged\","
                     "\"0013A20040B00002\":\"did not take\",\"0013A20040B00003\":\"unchanged\"},"
                     "\"local\":\"unchanged\"}\n");
  EXPECT_EQ(local_value(module, "id"), "{\"id\":\"3332\"}\n");
  // Nodes 1 and 3 are still in reach, on the old values.
  const std::string ids = values_of(module, "id");
  EXPECT_NE(ids.find("\"0013A20040B00001\":{\"id\":\"3332\"}"), std::string::npos) << ids;
  EXPECT_NE(ids.find("\"0013A20040B00003\":{\"id\":\"3332\"}"), std::string::npos) << ids;
}

TEST(RfnetSet, PartialMovesTheNodesThatTookTheValuesAndTheLocalModuleLast) {
  rfsim::Settings settings = network(3);
  settings.unreachable = {2};
  Emulator module(settings);
  const test::RunResult run =
      run_program({RFNET_PATH, "--partial", "set", module.port(), "7", "id=2001"});
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_NE(run.err.find("Node 0013A20040B00002 \"NODE2\" did not take id=2001"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("id=2001: 2 nodes and the local module; the discovery on the new values "
                         "found 2 of them\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(local_value(module, "id"), "{\"id\":\"2001\"}\n");
}

TEST(RfnetSet, CheckSaysWhatWouldChangeAndChangesNothing) {
  Emulator module(network(2));
  const test::RunResult run =
      run_program({RFNET_PATH, "--check", "set", module.port(), "7", "ni=NODE1", "pl=2"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "Node 0013A20040B00001 \"NODE1\"\npl: \"4\" -> \"2\"\n"
                     "Node 0013A20040B00002 \"NODE2\"\nni: \"NODE2\" -> \"NODE1\"\npl: \"4\" -> "
                     "\"2\"\nThe local module\nni: \" \" -> \"NODE1\"\npl: \"4\" -> \"2\"\n");
  EXPECT_EQ(values_of(module, "pl"),
            "{\"0013A20040B00001\":{\"pl\":\"4\"},\"0013A20040B00002\":{\"pl\":\"4\"}}\n");
}

TEST(RfnetSet, WhatCannotBeSetOnANetworkIsAUsageErrorBeforeAnythingIsSent) {
  Emulator module(network(1));
  for (const char* word : {"id", "zz=1", "sh=1", "wr=1", "ky=1", "bd=3", "id=", "id=xyz",
                           "id=12345", "ni= x", "id=1"}) {
    const test::RunResult run =
        run_program({RFNET_PATH, "set", module.port(), "7", word, "id=2"});
    EXPECT_EQ(run.status, 2) << word << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  for (const std::vector<std::string>& argv :
       std::vector<std::vector<std::string>>{{"frob", module.port(), "7"},
                                             {"list", module.port()},
                                             {"set", module.port(), "7"},
                                             {"--partial", "list", module.port(), "7"},
                                             {"--dot", "set", module.port(), "7", "id=1"}}) {
    std::vector<std::string> command = {RFNET_PATH};
    command.insert(command.end(), argv.begin(), argv.end());
    EXPECT_EQ(run_program(command).status, 2) << argv[0];
  }
  EXPECT_TRUE(module.wire().empty()) << "nothing is sent";
}

} // namespace
