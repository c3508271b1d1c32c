// Over the air, the tools never strand a node: an order that changes how a node is reached waits
// for the run's last order, a profile keeps the network's reach, and a node can be named by its
// NI (--remote ni:NAME).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/emulator.h"
#include "support/network_settings.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;

using test::api_network;

// An existing file of that name is overwritten. The path comes back even when the file can't be
// opened, so a failed write first shows up in the run that reads it.
std::string write_file(const std::string& name, const std::string& text) {
  const std::string path = testing::TempDir() + name;
  if (FILE* file = std::fopen(path.c_str(), "w")) {
    std::fputs(text.c_str(), file);
    std::fclose(file);
  }
  return path;
}

// The ids of every node once the local module is on `id` too, keyed by address.
std::string ids_on(Emulator& module, const std::string& id) {
  // Without --remote the order goes to the local module, which stays on `id` after this call; a
  // caller that still needs the old network must do so first.
  const test::RunResult local =
      run_program({RFSEND_PATH, "--api", module.port(), "7", "atid" + id});
  // EXPECT, since an ASSERT can't be used in a function that returns a value.
  EXPECT_EQ(local.status, 0) << local.err;
  // The status isn't checked here: a query that fails shows as a mismatch in the caller's
  // comparison.
  return run_program({RFQUERY_PATH, "--json", "-p", "id", "--remote", "all", module.port(), "7"})
      .out;
}

TEST(ReachOverTheAir, RfsendQueuesANewIdSoThatItsWriteAndApplyStillReachTheNode) {
  Emulator module(api_network(2));
  // The local module keeps its old id through both passes, so the second node is still reached
  // there after the first has moved to 2001.
  for (const char* node : {"0013A20040B00001", "0013A20040B00002"}) {
    const test::RunResult run = run_program(
        {RFSEND_PATH, "--json", "--remote", node, module.port(), "7", "atid2001", "atwr", "atac"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The queued order reports OK in its place. The OKs to atwr and atac show that the new id had
    // not yet cut the node off.
    EXPECT_EQ(run.out, "[{\"order\":\"atid2001\",\"reply\":\"OK\"},{\"order\":\"atwr\",\"reply\":"
                       "\"OK\"},{\"order\":\"atac\",\"reply\":\"OK\"}]\n");
    EXPECT_NE(run.err.find("atid2001 changes how the node is reached: it is queued and applies "
                           "after the last order"),
              std::string::npos)
        << run.err;
  }
  EXPECT_EQ(ids_on(module, "2001"),
            "{\"0013A20040B00001\":{\"id\":\"2001\"},\"0013A20040B00002\":{\"id\":\"2001\"}}\n");
}

// No atac is among the orders here, so the one that ends the transcript comes from rfsend itself.
TEST(ReachOverTheAir, RfsendAppliesAQueuedChannelItselfAfterTheLastOrder) {
  Emulator module(api_network(1));
  const test::RunResult run =
      run_program({RFSEND_PATH, "--remote", "1", module.port(), "7", "atchd", "atniroof", "atni"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The name was read back on the old channel, then the change applied.
  EXPECT_NE(run.err.find("atni\r\nroof\n"), std::string::npos) << run.err;
  EXPECT_TRUE(run.err.ends_with("atac\r\nOK\n")) << run.err;
}

TEST(ReachOverTheAir, AProfileLoadedOntoANodeKeepsTheNetworksReachUnlessWithNetwork) {
  Emulator module(api_network(1));
  // Two parameters that decide reach and one that doesn't, so that one load shows both treatments.
  const std::string profile =
      write_file("other_pan.json", "{\"format\":\"rftools-profile\",\"version\":1,"
                                   "\"identity\":{\"hv\":\"1744\"},\"parameters\":"
                                   "{\"id\":\"2001\",\"ch\":\"D\",\"ni\":\"roof\"}}");
  const test::RunResult load = run_program(
      {RFCONFIG_PATH, "--json", "--remote", "1", "--load", profile, module.port(), "7"});
  EXPECT_EQ(load.status, 0) << load.err;
  // "changed" is true for ni alone; id and ch differ from the profile but are listed as skipped,
  // not as set or unchanged.
  EXPECT_EQ(load.out, "{\"changed\":true,\"set\":{\"ni\":{\"from\":\"NODE1\",\"to\":\"roof\"}},"
                      "\"unchanged\":[],\"skipped\":{\"id\":\"decides reach, kept as the network "
                      "has it\",\"ch\":\"decides reach, kept as the network has it\"},"
                      "\"refused\":{}}\n");
  EXPECT_NE(load.err.find("Kept id as the network has it, 3332 (the profile's 2001): it decides "
                          "reach - give --with-network to set it too"),
            std::string::npos)
      << load.err;
  // The local module never moved, so an answer here also proves that the node is still in reach.
  const test::RunResult still =
      run_program({RFQUERY_PATH, "--json", "-p", "id,ch,ni", "--remote", "1", module.port(), "7"});
  EXPECT_EQ(still.out, "{\"id\":\"3332\",\"ch\":\"C\",\"ni\":\"roof\"}\n") << still.err;
  // ni is already "roof", so id and ch are what is left to change. This comes last because the
  // node then leaves the local module's network.
  const test::RunResult moved = run_program(
      {RFCONFIG_PATH, "--remote", "1", "--with-network", "--load", profile, module.port(), "7"});
  EXPECT_EQ(moved.status, 0) << moved.err;
  // The write has to come before the apply: after atac the node would no longer hear it.
  EXPECT_TRUE(moved.err.find("atwr\r\nOK\natac\r\nOK\n") != std::string::npos) << moved.err;
}

TEST(NodeByName, EveryToolReachesTheNodeOfThatName) {
  Emulator module(api_network(3));
  const test::RunResult query =
      run_program({RFQUERY_PATH, "--json", "-p", "my", "--remote", "ni:NODE2", module.port(), "7"});
  EXPECT_EQ(query.status, 0) << query.err;
  EXPECT_EQ(query.out, "{\"my\":\"2\"}\n");
  const test::RunResult send =
      run_program({RFSEND_PATH, "--json", "--remote", "ni:NODE3", module.port(), "7", "atsl"});
  // The serial low part differs from node to node, so this value shows that NODE3 replied.
  EXPECT_EQ(send.out, "[{\"order\":\"atsl\",\"reply\":\"40B00003\"}]\n") << send.err;
  // The values are id, my, dl and bd, then the port's speed. The id is the one the network already
  // has, which keeps the node in reach.
  const test::RunResult config = run_program(
      {RFCONFIG_PATH, "--remote", "ni:NODE1", module.port(), "3332", "9", "0", "3", "7"});
  EXPECT_EQ(config.status, 0) << config.err;
}

TEST(NodeByName, ANameNoNodeHasIsNoAnswerAndANameTwoNodesHaveIsAUsageError) {
  Emulator module(api_network(3));
  const test::RunResult none =
      run_program({RFQUERY_PATH, "--remote", "ni:NODE9", module.port(), "7"});
  EXPECT_EQ(none.status, 4) << none.err;
  EXPECT_NE(none.err.find("No node named \"NODE9\" answered the discovery\n"), std::string::npos)
      << none.err;
  // Gives the third node the first one's name; the ambiguous lookup below depends on it, hence
  // ASSERT.
  ASSERT_EQ(
      run_program({RFSEND_PATH, "--remote", "3", module.port(), "7", "atniNODE1", "atwr"}).status,
      0);
  const test::RunResult two =
      run_program({RFSEND_PATH, "--remote", "ni:NODE1", module.port(), "7", "atmy"});
  EXPECT_EQ(two.status, 2) << two.err;
  EXPECT_NE(two.err.find("2 nodes are named \"NODE1\": 0013A20040B00001 and 0013A20040B00003 - "
                         "give --remote the address of one\n"),
            std::string::npos)
      << two.err;
  // A prefix with no name after it is a usage error (2), unlike a name that no node answers to
  // (4).
  const test::RunResult bad = run_program({RFQUERY_PATH, "--remote", "ni:", module.port(), "7"});
  EXPECT_EQ(bad.status, 2) << bad.err;
}

} // namespace
