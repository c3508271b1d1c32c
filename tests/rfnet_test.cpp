// rfnet against rfsim's network: the network as a table, JSON and a graph; one change of the
// whole network that strands no node, or moves nothing when a node cannot take it.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "support/emulator.h"
#include "support/network_settings.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;

// Each emulator in these tests starts from these settings, and a test that needs escaped frames or
// a node out of reach changes them before it builds its Emulator. Node k then has the address
// 0013A20040B0000k, MY k and NI NODEk, and starts on ID 3332, CH C and PL 4, which the expected
// texts below spell out.
rfsim::Settings network(int nodes) {
  rfsim::Settings settings = test::api_network(nodes);
  // A near radio: a backup's sixty reads of each node take a fraction of a second.
  settings.radio_delay = std::chrono::milliseconds(5);
  return settings;
}

// Every node's value of `name`, keyed by address, as rfquery --remote all reads them.
std::string values_of(Emulator& module, const std::string& name) {
  // Only standard output comes back, so a failed run shows as a text that does not match. `name`
  // may be a list such as "id,pl". The read goes through the local module over the air, so after a
  // change of ID it also shows that the nodes and the local module still reach each other. A node
  // out of reach reads as null.
  return run_program({RFQUERY_PATH, "--json", "-p", name, "--remote", "all", module.port(), "7"})
      .out;
}

std::string local_value(Emulator& module, const std::string& name) {
  // With no --remote this reads the module on the line itself, so it tells where the local module
  // stands even when a node cannot be reached.
  return run_program({RFQUERY_PATH, "--api", "--json", "-p", name, module.port(), "7"}).out;
}

TEST(RfnetList, ATableOfTheNodesByAddressWithTheirSignalInDbm) {
  Emulator module(network(3));
  const test::RunResult run = run_program({RFNET_PATH, "list", module.port(), "7"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The whole table is compared, so column widths, row order and the lack of trailing spaces all
  // count. The simulated signal falls by 1 dBm with each node: -37 for node 1, -38 for node 2, -39
  // for node 3.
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
  // The option stands after the command word here and before it in the JSON run above; both places
  // have to work.
  const test::RunResult dot = run_program({RFNET_PATH, "list", "--dot", module.port(), "7"});
  EXPECT_EQ(dot.status, 0) << dot.err;
  EXPECT_TRUE(dot.out.starts_with("graph network {\n")) << dot.out;
  // The piece starts at the closing quote of the edge's first end, so the test pins the node and
  // its label but not what the graph calls the other end.
  EXPECT_NE(dot.out.find("\" -- \"0013A20040B00002\" [label=\"-38 dBm\"];\n"), std::string::npos)
      << dot.out;
  EXPECT_NE(dot.out.find("shape=doublecircle"), std::string::npos) << dot.out;
}

TEST(RfnetList, NoNodeIsNoAnswerAndQuietLeavesOnlyTheToolsOwnLine) {
  Emulator module(network(0));
  const test::RunResult run = run_program({RFNET_PATH, "list", "-q", module.port(), "7"});
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_EQ(run.out, "") << "no header over no rows";
  // The whole of standard error is compared: -q drops the transcript of the discovery but must
  // keep the line that explains status 4.
  EXPECT_EQ(run.err, "No remote module answered the discovery\n");
}

TEST(RfnetList, AModuleWithEscapedFrames) {
  rfsim::Settings settings = network(1);
  // The module's AP and the tool's --api=escaped go together: both ends have to frame the bytes in
  // the same way.
  settings.ap = 2;
  Emulator module(settings);
  const test::RunResult run =
      run_program({RFNET_PATH, "--api=escaped", "--json", "list", module.port(), "7"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      run.out,
      "[{\"address\":\"0013A20040B00001\",\"my\":\"1\",\"ni\":\"NODE1\",\"rssi_dbm\":-37}]\n");
}

TEST(RfnetSet, ANewPanIdMovesEveryNodeThenTheLocalModuleAndTheyAllFollow) {
  Emulator module(network(3));
  const test::RunResult run = run_program({RFNET_PATH, "set", module.port(), "7", "id=2001"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(
      run.err.find("id=2001: 3 of 3 nodes confirmed on the new values, and the local module\n"),
      std::string::npos)
      << run.err;
  // The local module is applied last, after every node's AC, and each node is asked after it.
  const std::size_t local = run.err.rfind("The local module\natac\r\nOK\n");
  const std::size_t node = run.err.rfind("Node 0013A20040B00003 \"NODE3\"\natac\r\n");
  const std::size_t confirmed = run.err.rfind("Node 0013A20040B00003 \"NODE3\"\natid:2001\n");
  // npos is the largest size_t, so `node < local` would hold if the local module's lines were not
  // there at all. Each position is therefore checked against npos before the order means anything.
  EXPECT_TRUE(node != std::string::npos && local != std::string::npos && node < local) << run.err;
  EXPECT_TRUE(confirmed != std::string::npos && local < confirmed) << run.err;
  EXPECT_EQ(local_value(module, "id"), "{\"id\":\"2001\"}\n");
  // These reads are a new run after the change, over the air on the new ID: a node left behind on
  // 3332 would not give its value here.
  EXPECT_EQ(values_of(module, "id"),
            "{\"0013A20040B00001\":{\"id\":\"2001\"},\"0013A20040B00002\":{\"id\":\"2001\"},"
            "\"0013A20040B00003\":{\"id\":\"2001\"}}\n");
}

// Without --partial the change is all or nothing. Node 2 is still found by the discovery but fails
// its requests, so nodes 1 and 3, which could have moved, must stay on the old values with the
// local module.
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
  // "applied" and the states tell what happened, while "changes" tells what was asked for: nodes 1
  // and 3 and the local module are "unchanged" and still list 3332 -> 2001 and C -> D. Node 2 is
  // "did not take" and has no entry under "changes".
  EXPECT_EQ(run.out,
            "{\"applied\":false,\"nodes\":{\"0013A20040B00001\":\"unchanged\","
            "\"0013A20040B00002\":\"did not take\",\"0013A20040B00003\":\"unchanged\"},"
            "\"local\":\"unchanged\",\"changes\":{\"0013A20040B00001\":{\"id\":{\"from\":\"3332\","
            "\"to\":\"2001\"},\"ch\":{\"from\":\"C\",\"to\":\"D\"}},\"0013A20040B00003\":{\"id\":{"
            "\"from\":\"3332\",\"to\":\"2001\"},\"ch\":{\"from\":\"C\",\"to\":\"D\"}},\"local\":{"
            "\"id\":{\"from\":\"3332\",\"to\":\"2001\"},\"ch\":{\"from\":\"C\",\"to\":\"D\"}}}}\n");
  EXPECT_EQ(local_value(module, "id"), "{\"id\":\"3332\"}\n");
  // Nodes 1 and 3 are still in reach, on the old values.
  const std::string ids = values_of(module, "id");
  // Node 2 is still out of reach, so the two others are looked for one by one instead of comparing
  // the whole object.
  EXPECT_NE(ids.find("\"0013A20040B00001\":{\"id\":\"3332\"}"), std::string::npos) << ids;
  EXPECT_NE(ids.find("\"0013A20040B00003\":{\"id\":\"3332\"}"), std::string::npos) << ids;
}

// The same network as in the test above, with --partial: two of the three nodes move, and the
// status is still 4 because one did not.
TEST(RfnetSet, PartialMovesTheNodesThatTookTheValuesAndTheLocalModuleLast) {
  rfsim::Settings settings = network(3);
  settings.unreachable = {2};
  Emulator module(settings);
  const test::RunResult run =
      run_program({RFNET_PATH, "--partial", "set", module.port(), "7", "id=2001"});
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_NE(run.err.find("Node 0013A20040B00002 \"NODE2\" did not take id=2001"), std::string::npos)
      << run.err;
  EXPECT_NE(
      run.err.find("id=2001: 2 of 3 nodes confirmed on the new values, and the local module\n"),
      std::string::npos)
      << run.err;
  // Node 2 was not confirmed: the local module looked for it on the old values, and came back.
  EXPECT_NE(run.err.find("The local module, back on the old values\natid3332\r\nOK\n"),
            std::string::npos)
      << run.err;
  // The two searches show that the local module went to the old ID and to the new one, but not in
  // which order; the read of its ID below settles that it ended on 2001, with the nodes that
  // moved.
  EXPECT_NE(run.err.find("The local module, on the new values\natid2001\r\nOK\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(local_value(module, "id"), "{\"id\":\"2001\"}\n");
}

// The two values are chosen so that the modules differ in different ways: node 1 already has the
// NI asked for and lists only pl, while node 2 and the local module list both. The local module's
// NI is a single space, which must show as " " and not as an empty text. Status 1 means that
// something would change.
TEST(RfnetSet, CheckSaysWhatWouldChangeAndChangesNothing) {
  Emulator module(network(2));
  const test::RunResult run =
      run_program({RFNET_PATH, "--check", "set", module.port(), "7", "ni=NODE1", "pl=2"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "Node 0013A20040B00001 \"NODE1\"\npl: \"4\" -> \"2\"\n"
                     "Node 0013A20040B00002 \"NODE2\"\nni: \"NODE2\" -> \"NODE1\"\npl: \"4\" -> "
                     "\"2\"\nThe local module\nni: \" \" -> \"NODE1\"\npl: \"4\" -> \"2\"\n");
  const test::RunResult json =
      run_program({RFNET_PATH, "--check", "--json", "set", module.port(), "7", "ni=NODE1", "pl=2"});
  EXPECT_EQ(json.status, 1) << json.err;
  EXPECT_EQ(json.out,
            "{\"changes\":{\"0013A20040B00001\":{\"pl\":{\"from\":\"4\",\"to\":\"2\"}},"
            "\"0013A20040B00002\":{\"ni\":{\"from\":\"NODE2\",\"to\":\"NODE1\"},"
            "\"pl\":{\"from\":\"4\",\"to\":\"2\"}},\"local\":{\"ni\":{\"from\":\" \","
            "\"to\":\"NODE1\"},\"pl\":{\"from\":\"4\",\"to\":\"2\"}}},\"unreachable\":[]}\n");
  // Read after both --check runs, text and JSON, so that neither of them may have set anything.
  EXPECT_EQ(values_of(module, "pl"),
            "{\"0013A20040B00001\":{\"pl\":\"4\"},\"0013A20040B00002\":{\"pl\":\"4\"}}\n");
}

TEST(RfnetSet, WhatCannotBeSetOnANetworkIsAUsageErrorBeforeAnythingIsSent) {
  Emulator module(network(1));
  // Each word is followed by a valid id=2, so the word alone makes the command wrong. That holds
  // for id=1 too, which is well formed by itself but then gives id twice. The others are a name
  // without a value, names the command refuses for a network, and values that are empty, not
  // hexadecimal, five digits long or start with a space.
  for (const char* word : {"id", "zz=1", "sh=1", "wr=1", "ky=1", "bd=3", "id=", "id=xyz",
                           "id=12345", "ni= x", "id=1"}) {
    const test::RunResult run = run_program({RFNET_PATH, "set", module.port(), "7", word, "id=2"});
    EXPECT_EQ(run.status, 2) << word << ": " << run.err;
    // Exactly one line: the message stands alone, with no usage text after it.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  // Errors in the form of the command: an unknown word, a missing baud argument, a set with
  // nothing to set, and --partial and --dot each given to a command that does not take it.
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
  // One emulator serves both loops, so this single check covers every refused command above.
  EXPECT_TRUE(module.wire().empty()) << "nothing is sent";
}

// A fresh folder for a backup, of this run's own: one that another user's run left under the
// same name could not be emptied.
std::string backup_folder(const std::string& name) {
  // The process number keeps runs apart, but the system uses such numbers again, so a folder left
  // by an earlier run may still be there; remove_all empties it and does nothing when there is
  // none. A second call with the same name in one test would wipe the first backup, so a test that
  // needs two folders gives two names.
  const std::string folder = testing::TempDir() + name + "-" + std::to_string(getpid());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  return folder;
}

// A file that cannot be opened gives an empty text, so a missing file fails the caller's search
// for a piece instead of stopping the test here.
std::string file_text(const std::string& path) {
  std::string text;
  if (FILE* file = std::fopen(path.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
      text.append(buffer, got);
    std::fclose(file);
  }
  return text;
}

void write_text(const std::string& path, const std::string& text) {
  // Mode "w" cuts an existing file to nothing first, so a profile written back after an edit holds
  // the new text and no tail of the old one.
  if (FILE* file = std::fopen(path.c_str(), "w")) {
    std::fputs(text.c_str(), file);
    std::fclose(file);
  }
}

// `text` with its first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning a
  // string cannot do. When `from` is missing the failure is recorded and the text goes back
  // unchanged, so a test never goes on unnoticed with an edit that was not made.
  EXPECT_NE(at, std::string::npos) << from << " in " << text;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A path as rfnet's messages quote it: a JSON string.
std::string quoted(const std::string& path) { return "\"" + path + "\""; }

TEST(RfnetBackup, AProfileOfEveryModuleThatRfconfigLoadsAndTheNetworkFile) {
  Emulator module(network(2));
  const std::string folder = backup_folder("rfnet_backup");
  const test::RunResult run = run_program({RFNET_PATH, "backup", module.port(), "7", folder});
  EXPECT_EQ(run.status, 0) << run.err;
  // From here on `network` is this string and hides the function of the same name, so an emulator
  // made further down in this test could not call network().
  const std::string network = file_text(folder + "/network.json");
  EXPECT_NE(network.find("\"format\": \"rftools-network\""), std::string::npos) << network;
  EXPECT_NE(network.find("{\"address\": \"0013A20040B00002\", \"ni\": \"NODE2\"}"),
            std::string::npos)
      << network;
  // The time is that of the run, so only its first two digits can be compared.
  EXPECT_NE(network.find("\"time\": \"20"), std::string::npos) << network;
  const std::string node = folder + "/0013A20040B00001.json";
  EXPECT_NE(file_text(node).find("\"ni\": \"NODE1\""), std::string::npos);
  std::size_t profiles = 0;
  // A profile's name is 16 address digits and ".json", 16 + 5 = 21 characters. network.json has 12
  // and is not counted.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    profiles += entry.path().filename().string().size() == 21 ? 1U : 0U; // ADDRESS.json
  EXPECT_EQ(profiles, 3U) << "the local module and two nodes";
  // The profile is checked against the node it was taken from, reached by its MY. Status 0 means
  // both that rfconfig accepts rfnet's file and that no value in it differs from the module's.
  const test::RunResult load =
      run_program({RFCONFIG_PATH, "--check", "--remote", "1", "--load", node, module.port(), "7"});
  EXPECT_EQ(load.status, 0) << load.err << load.out;
  EXPECT_NE(run.err.find("The backup in " + quoted(folder) +
                         ": 3 profiles and network.json "
                         "written\n"),
            std::string::npos)
      << run.err;
}

TEST(RfnetBackup, AMissingFolderIsMadeAndOneUnderAFileRefusedBeforeAnythingIsSent) {
  Emulator module(network(1));
  const std::string folder = backup_folder("rfnet_new_folder");
  // Two levels are missing, site and 2026 below it, so making only the last one would fail.
  const std::string nested = folder + "/site/2026";
  const test::RunResult run = run_program({RFNET_PATH, "-q", "backup", module.port(), "7", nested});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "The backup in " + quoted(nested) + ": 2 profiles and network.json written\n");
  EXPECT_NE(file_text(nested + "/0013A20040B00001.json").find("\"ni\": \"NODE1\""),
            std::string::npos);
  write_text(folder + "/file", "x");
  // The first backup has already used the line, so the wire cannot be empty as in other tests; its
  // length is kept here and must be the same after both refusals.
  const std::size_t sent = module.wire().size();
  const test::RunResult under_file =
      run_program({RFNET_PATH, "backup", module.port(), "7", folder + "/file/site"});
  // The two refusals differ: a folder that cannot be made because its parent is a file is a system
  // error with status 255, while naming the file itself as the folder is a usage error with status
  // 2.
  EXPECT_EQ(under_file.status, 255) << under_file.err;
  EXPECT_EQ(under_file.err, "Unable to make the backup folder " + quoted(folder + "/file/site") +
                                " - Not a directory\n");
  const test::RunResult file =
      run_program({RFNET_PATH, "backup", module.port(), "7", folder + "/file"});
  EXPECT_EQ(file.status, 2) << file.err;
  EXPECT_EQ(module.wire().size(), sent) << "nothing is sent";
}

// One backup serves three checks: against the untouched network, after one value changed on node
// 2, and after the backup's own list of nodes was edited.
TEST(RfnetCheck, DriftOnANodeAndNodesMissingOrNewAreNamed) {
  Emulator module(network(3));
  const std::string folder = backup_folder("rfnet_check");
  ASSERT_EQ(run_program({RFNET_PATH, "backup", module.port(), "7", folder}).status, 0);
  const test::RunResult same = run_program({RFNET_PATH, "check", module.port(), "7", folder});
  EXPECT_EQ(same.status, 0) << same.err << same.out;
  EXPECT_EQ(same.out, "");
  ASSERT_EQ(run_program({RFSEND_PATH, "--remote", "2", module.port(), "7", "atpl2"}).status, 0);
  const test::RunResult drift = run_program({RFNET_PATH, "check", module.port(), "7", folder});
  EXPECT_EQ(drift.status, 1) << drift.err;
  // The arrow goes from what the module has to what the backup holds: node 2 was just set to 2,
  // and the backup says 4.
  EXPECT_EQ(drift.out, "Node 0013A20040B00002 \"NODE2\"\npl: \"2\" -> \"4\"\n");
  // A backup that knew a ninth node and not the third.
  const std::string network = file_text(folder + "/network.json");
  // Only the list in network.json changes. Node 3's profile stays in the folder, and the node is
  // still reported as new, so the list and not the files decides which nodes the backup knows.
  write_text(folder + "/network.json", replaced(network, "0013A20040B00003\", \"ni\": \"NODE3\"",
                                                "0013A20040B00009\", \"ni\": \"NODE9\""));
  const test::RunResult json =
      run_program({RFNET_PATH, "--json", "check", module.port(), "7", folder});
  EXPECT_EQ(json.status, 1) << json.err;
  EXPECT_EQ(json.out, "{\"differs\":{\"0013A20040B00002\":{\"pl\":{\"from\":\"2\",\"to\":"
                      "\"4\"}}},\"missing\":[\"0013A20040B00009\"],\"new\":[\"0013A20040B00003\"],"
                      "\"unreachable\":[]}\n");
}

TEST(RfnetCheck, ANodeFoundThatGivesNoValuesIsUnreachable) {
  const std::string folder = backup_folder("rfnet_unreachable");
  {
    // The backup needs all three nodes in reach, so it is taken from an emulator of its own, gone
    // at the end of this block. The second emulator plays nodes with the same addresses and
    // values, so the backup fits it and only node 2 stands out.
    Emulator module(network(3));
    ASSERT_EQ(run_program({RFNET_PATH, "backup", module.port(), "7", folder}).status, 0);
  }
  rfsim::Settings settings = network(3);
  settings.unreachable = {2};
  Emulator module(settings);
  const test::RunResult text = run_program({RFNET_PATH, "-q", "check", module.port(), "7", folder});
  EXPECT_EQ(text.status, 4) << text.err;
  // The discovery finds node 2 but its reads fail, so it is "unreachable" with status 4. "missing"
  // is for a node in the backup that the discovery does not find.
  EXPECT_EQ(text.out, "Unreachable: Node 0013A20040B00002 \"NODE2\"\n");
  const test::RunResult json =
      run_program({RFNET_PATH, "-q", "--json", "check", module.port(), "7", folder});
  EXPECT_EQ(json.status, 4) << json.err;
  EXPECT_EQ(json.out,
            "{\"differs\":{},\"missing\":[],\"new\":[],\"unreachable\":[\"0013A20040B00002\"]}\n");
}

TEST(RfnetRestore, AProfileOfAnotherPanStrandsNoNodeAndOnlyWhatDiffersIsSet) {
  Emulator module(network(2));
  const std::string folder = backup_folder("rfnet_restore");
  ASSERT_EQ(run_program({RFNET_PATH, "backup", module.port(), "7", folder}).status, 0);
  const std::string node = folder + "/0013A20040B00001.json";
  // The profile is made to differ in two ways: id, which decides whether the node can be reached,
  // and pl, which does not. The restore must hold back the first and set the second.
  write_text(node, replaced(replaced(file_text(node), "\"id\": \"3332\"", "\"id\": \"2001\""),
                            "\"pl\": \"4\"", "\"pl\": \"1\""));
  const test::RunResult check =
      run_program({RFNET_PATH, "--check", "restore", module.port(), "7", folder});
  EXPECT_EQ(check.status, 1) << check.err;
  // The id does not appear here, though the profile has 2001 and the node 3332: --check lists what
  // a restore would set, and without --with-network that leaves id out.
  EXPECT_EQ(check.out, "Node 0013A20040B00001 \"NODE1\"\npl: \"4\" -> \"1\"\n");
  const test::RunResult run =
      run_program({RFNET_PATH, "restore", module.port(), "7", folder, "0013A20040B00001"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Node 0013A20040B00001 \"NODE1\": kept id as the network has it, 3332 "
                         "(the profile's 2001): it decides reach - give --with-network to "
                         "restore it too\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("Node 0013A20040B00001 \"NODE1\"\npl: \"4\" -> \"1\"\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(values_of(module, "id,pl"), "{\"0013A20040B00001\":{\"id\":\"3332\",\"pl\":\"1\"},"
                                        "\"0013A20040B00002\":{\"id\":\"3332\",\"pl\":\"4\"}}\n");
  // No module is named this time, so the whole backup is taken. Node 1 already has pl 1, and its
  // id still differs from the profile but is kept again, so there is nothing to send and the
  // status is 0.
  const test::RunResult again = run_program({RFNET_PATH, "restore", module.port(), "7", folder});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err.find("atpl1\r\n"), std::string::npos) << "nothing differs: " << again.err;
}

TEST(RfnetRestore, OntoAReplacementModuleAndWithTheNetwork) {
  Emulator module(network(2));
  const std::string folder = backup_folder("rfnet_onto");
  ASSERT_EQ(run_program({RFNET_PATH, "backup", module.port(), "7", folder}).status, 0);
  const test::RunResult onto = run_program({RFNET_PATH, "restore", module.port(), "7", folder,
                                            "0013A20040B00001", "--onto", "0013A20040B00002"});
  EXPECT_EQ(onto.status, 0) << onto.err;
  // The whole profile goes over, the NI included, so two nodes are now called NODE1. The results
  // are keyed by address, which a profile does not change, so they can still be told apart.
  EXPECT_EQ(values_of(module, "ni"), "{\"0013A20040B00001\":{\"ni\":\"NODE1\"},"
                                     "\"0013A20040B00002\":{\"ni\":\"NODE1\"}}\n");
  // Every profile of another PAN: --with-network moves the whole network, the local module last.
  for (const char* name : {"0013A20040B00001", "0013A20040B00002"}) {
    const std::string path = folder + "/" + name + ".json";
    write_text(path, replaced(file_text(path), "\"id\": \"3332\"", "\"id\": \"2001\""));
  }
  const test::RunResult moved = run_program({RFNET_PATH, "restore", "--with-network", module.port(),
                                             "7", folder, "0013A20040B00001", "0013A20040B00002"});
  EXPECT_EQ(moved.status, 0) << moved.err;
  // The local module is not named in the command and its own profile still says 3332, yet it must
  // end on 2001: on the old ID it would lose the nodes it has just moved.
  EXPECT_EQ(local_value(module, "id"), "{\"id\":\"2001\"}\n");
  EXPECT_EQ(values_of(module, "id"), "{\"0013A20040B00001\":{\"id\":\"2001\"},"
                                     "\"0013A20040B00002\":{\"id\":\"2001\"}}\n");
}

TEST(RfnetRestore, WhatTheBackupDoesNotHoldIsAUsageErrorBeforeAnythingIsSent) {
  Emulator module(network(1));
  const std::string folder = backup_folder("rfnet_refusals");
  // The folder exists but is empty, so the missing network.json is what is refused.
  const test::RunResult none = run_program({RFNET_PATH, "check", module.port(), "7", folder});
  EXPECT_EQ(none.status, 2) << none.err;
  EXPECT_NE(none.err.find("Unable to read " + folder + "/network.json"), std::string::npos)
      << none.err;
  // From here the backup can be read but knows no node, so an address that is well formed is
  // refused as well. The other cases are a word too short for an address, a bad target after
  // --onto, and an --onto with no module to take the profile from.
  write_text(folder + "/network.json",
             "{\"format\":\"rftools-network\",\"version\":1,\"local\":\"0013A2004086D1E5\","
             "\"nodes\":[]}");
  for (const std::vector<std::string>& tail : std::vector<std::vector<std::string>>{
           {"0013A20040B00001"}, {"12"}, {"0013A20040B00001", "--onto", "x"}, {"--onto", "1"}}) {
    std::vector<std::string> argv = {RFNET_PATH, "restore", module.port(), "7", folder};
    argv.insert(argv.end(), tail.begin(), tail.end());
    const test::RunResult run = run_program(argv);
    EXPECT_EQ(run.status, 2) << tail.front() << ": " << run.err;
  }
  EXPECT_TRUE(module.wire().empty()) << "nothing is sent";
}

TEST(RfnetRestore, ModulesNamedByTheirNiInTheBackupAndTheNewOneOnTheNetwork) {
  Emulator module(network(3));
  const std::string folder = backup_folder("rfnet_by_name");
  ASSERT_EQ(run_program({RFNET_PATH, "backup", module.port(), "7", folder}).status, 0);
  // Node 3 must differ from its profile, or the restore by name would have nothing to set and
  // would print no change to look for.
  ASSERT_EQ(run_program({RFSEND_PATH, "--remote", "0013A20040B00003", module.port(), "7", "atpl2"})
                .status,
            0);
  const test::RunResult named =
      run_program({RFNET_PATH, "restore", module.port(), "7", folder, "ni:NODE3"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.err.find("Node 0013A20040B00003 \"NODE3\"\npl: \"2\" -> \"4\"\n"),
            std::string::npos)
      << named.err;
  const test::RunResult unknown =
      run_program({RFNET_PATH, "restore", module.port(), "7", folder, "ni:NODE9"});
  EXPECT_EQ(unknown.status, 2) << unknown.err;
  EXPECT_EQ(unknown.err, "The backup holds no module named \"NODE9\"\n");
  // The two names are looked up in different places: the first in the backup, for the profile to
  // take, and the one after --onto on the network, for the module to write to.
  const test::RunResult onto = run_program(
      {RFNET_PATH, "restore", module.port(), "7", folder, "ni:NODE1", "--onto", "ni:NODE2"});
  EXPECT_EQ(onto.status, 0) << onto.err;
  EXPECT_EQ(values_of(module, "ni"), "{\"0013A20040B00001\":{\"ni\":\"NODE1\"},"
                                     "\"0013A20040B00002\":{\"ni\":\"NODE1\"},"
                                     "\"0013A20040B00003\":{\"ni\":\"NODE3\"}}\n");
}

TEST(RfnetNetwork, TwoNodesOfOneMyAreWarnedOfByListCheckAndBackup) {
  Emulator module(network(3));
  const std::string folder = backup_folder("rfnet_same_my");
  ASSERT_EQ(run_program({RFNET_PATH, "backup", module.port(), "7", folder}).status, 0);
  // A replacement given the old module's profile while the old one is still on the air.
  ASSERT_EQ(run_program({RFNET_PATH, "restore", module.port(), "7", folder, "0013A20040B00001",
                         "--onto", "0013A20040B00002"})
                .status,
            0);
  const std::string warning = "Warning: Node 0013A20040B00001 \"NODE1\" and Node "
                              "0013A20040B00002 \"NODE1\" share MY 1 - give one of them another\n";
  // Each row is a command word and its folder, if it takes one; the loop puts the port and the
  // baud argument between the two. The second backup gets a folder name of its own because
  // backup_folder would empty the one in use. All three run with -q, which must not hide the
  // warning.
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {"list"}, {"check", folder}, {"backup", backup_folder("rfnet_same_my_again")}}) {
    std::vector<std::string> argv = {RFNET_PATH, "-q", command[0], module.port(), "7"};
    argv.insert(argv.end(), command.begin() + 1, command.end());
    const test::RunResult run = run_program(argv);
    const std::size_t at = run.err.find(warning);
    EXPECT_NE(at, std::string::npos) << command[0] << ": " << run.err;
    // The search goes on one character after the first hit, so any second copy of the warning
    // fails the test. If there was no first hit, npos + 1 wraps to 0 and the search simply finds
    // nothing again.
    EXPECT_EQ(run.err.find(warning, at + 1), std::string::npos) << command[0] << ": once";
  }
}

// The long options that `text` names ("--name"), each once, in order.
std::set<std::string> long_options(const std::string& text) {
  std::set<std::string> names;
  // The search goes on behind the two dashes. A name runs over letters, digits and single dashes,
  // so --with-network stays whole and --api=escaped gives --api; a bare "--" gives no name. The
  // cast is there because isalnum is undefined for a negative char.
  for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    std::size_t end = at + 2;
    while (end < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[end])) != 0 || text[end] == '-'))
      ++end;
    if (end > at + 2) names.insert(text.substr(at, end - at));
  }
  return names;
}

// The help text and the manual's source are compared as text: the sets of long options must be
// equal, and each exit status must stand in both.
TEST(RfnetHelp, AndTheManPageNameTheSameOptionsAndStatuses) {
  const test::RunResult help = run_program({RFNET_PATH, "--help"});
  ASSERT_EQ(help.status, 0);
  const std::string page = file_text(MAN_SOURCE_DIR "/rfnet.1.in");
  const std::size_t options = page.find("\n.SH OPTIONS\n");
  const std::size_t statuses = page.find("\n.SH EXIT STATUS\n");
  ASSERT_NE(options, std::string::npos);
  ASSERT_NE(statuses, std::string::npos);
  // A section runs from its heading to the next .SH. The search starts one character on so that it
  // does not find the same heading again, and if no heading follows, substr stops at the end of
  // the page.
  std::string man_options = page.substr(options, page.find("\n.SH ", options + 1) - options);
  std::string unescaped;
  for (std::size_t i = 0; i < man_options.size(); ++i) {
    // The manual writes a dash as \- so --dot stands there as \-\-dot. Only a backslash right
    // before a dash is dropped; other escapes stay, and their backslash ends a name in
    // long_options.
    if (man_options[i] == '\\' && i + 1 < man_options.size() && man_options[i + 1] == '-') continue;
    unescaped += man_options[i];
  }
  const std::string help_options =
      help.out.substr(help.out.find("\nOptions:\n"),
                      help.out.find("\nExit status:\n") - help.out.find("\nOptions:\n"));
  // Each option's row starts with its name; the texts may name others ("implies --wait").
  std::set<std::string> in_help;
  std::istringstream rows(help_options);
  for (std::string row; std::getline(rows, row);) {
    if (row.starts_with("  -") || row.starts_with("      --")) {
      // Only the first 24 characters of a row are read, the column with the option's name, so that
      // an option mentioned in the description does not count as having a row.
      const std::set<std::string> first = long_options(row.substr(0, 24));
      in_help.insert(first.begin(), first.end());
    }
  }
  EXPECT_EQ(in_help, long_options(unescaped));
  for (const char* status : {"0", "1", "2", "3", "4", "128+N", "255"}) {
    EXPECT_NE(help.out.find(std::string(status) + "  "), std::string::npos) << status;
    const std::string tag =
        std::string(status) == "128+N" ? ".BI 128+ N\n" : std::string(".B ") + status + "\n";
    // The search starts at the EXIT STATUS heading, so a tagged entry in an earlier section cannot
    // stand in for a missing status.
    EXPECT_NE(page.find(".TP\n" + tag, statuses), std::string::npos) << status;
  }
  // rfnet always follows the answers and always speaks API mode: no --wait, +++ or auto there.
  const std::string man_statuses =
      page.substr(statuses, page.find("\n.SH ", statuses + 1) - statuses);
  const std::string help_statuses = help.out.substr(help.out.find("\nExit status:\n"));
  for (const char* foreign : {"wait", "+++", "auto", "command mode"}) {
    EXPECT_EQ(man_statuses.find(foreign), std::string::npos) << foreign;
    // The help's statuses are cut off at the example; without one, the find gives npos and substr
    // takes the rest of the text.
    EXPECT_EQ(help_statuses.substr(0, help_statuses.find("\nExample:")).find(foreign),
              std::string::npos)
        << foreign;
  }
}

} // namespace
