// Remote modules over the air (--remote): the three tools against rfsim's network, in both API
// modes, the failures of a node that cannot be reached, the addresses the tools refuse, and a
// whole network in one run (--remote all).

#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/emulator.h"
#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;

rfsim::Settings network(int ap, int nodes) {
  rfsim::Settings settings;
  settings.ap = ap;
  settings.nodes = nodes;
  return settings;
}

// Node k as rfsim plays it, read as rfquery reads the nine.
std::string node_json(int k) {
  const std::string n = std::to_string(k);
  return "{\"id\":\"3332\",\"my\":\"" + n + "\",\"bd\":\"3\",\"sl\":\"40B0000" + n +
         "\",\"sh\":\"13A200\",\"ch\":\"C\",\"ni\":\"NODE" + n + "\",\"ee\":\"0\",\"pl\":\"4\"}";
}

std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

struct ModeCase {
  const char* name;
  int ap;
  std::vector<std::string> option; // what selects the mode beside --remote
};

class Remote : public testing::TestWithParam<ModeCase> {};

std::vector<std::string> argv_of(std::initializer_list<std::string> head,
                                 const std::vector<std::string>& mode,
                                 std::initializer_list<std::string> tail) {
  std::vector<std::string> argv(head);
  argv.insert(argv.end(), mode.begin(), mode.end());
  argv.insert(argv.end(), tail);
  return argv;
}

TEST_P(Remote, RfqueryReadsANodeByItsLongAddressOrItsMyAsALocalReadDoes) {
  Emulator module(network(GetParam().ap, 3));
  const test::RunResult wide =
      run_program(argv_of({RFQUERY_PATH, "--json"}, GetParam().option,
                          {"--remote", "0013A20040B00002", module.port(), "3"}));
  EXPECT_EQ(wide.status, 0) << wide.err;
  EXPECT_EQ(wide.out, node_json(2) + "\n");
  EXPECT_NE(wide.err.find("atni:NODE2\n"), std::string::npos) << wide.err;
  const test::RunResult by_my =
      run_program(argv_of({RFQUERY_PATH, "--json", "-p", "ni,my"}, GetParam().option,
                          {"--remote", "3", module.port(), "3"}));
  EXPECT_EQ(by_my.status, 0) << by_my.err;
  EXPECT_EQ(by_my.out, "{\"ni\":\"NODE3\",\"my\":\"3\"}\n");
}

TEST_P(Remote, RfconfigQueuesTheSettingsThenWritesAndAppliesWithAcLast) {
  Emulator module(network(GetParam().ap, 2));
  // The same ID and CH: the node stays in reach and can be read back.
  const test::RunResult set = run_program(
      argv_of({RFCONFIG_PATH, "--json", "--write"}, GetParam().option,
              {"--remote", "0013A20040B00001", module.port(), "3332", "7", "2", "3", "3"}));
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, "{\"id\":\"3332\",\"my\":\"7\",\"dl\":\"2\",\"bd\":\"3\",\"wr\":\"OK\"}\n");
  EXPECT_NE(set.err.find("atmy7\r\nOK (queued)\n"), std::string::npos) << set.err;
  EXPECT_TRUE(set.err.ends_with("atwr\r\nOK\natac\r\nOK\n")) << set.err;
  const test::RunResult read =
      run_program(argv_of({RFQUERY_PATH, "--json", "-p", "my,dl"}, GetParam().option,
                          {"--remote", "0013A20040B00001", module.port(), "3"}));
  EXPECT_EQ(read.out, "{\"my\":\"7\",\"dl\":\"2\"}\n") << read.err;
}

TEST_P(Remote, RfsendAppliesEachOrderAtOnce) {
  Emulator module(network(GetParam().ap, 2));
  const test::RunResult run =
      run_program(argv_of({RFSEND_PATH, "--json"}, GetParam().option,
                          {"--remote", "2", module.port(), "3", "atnikitchen", "atni", "atzz"}));
  EXPECT_EQ(run.status, 3) << run.err; // atzz: an invalid command
  EXPECT_EQ(run.out, "[{\"order\":\"atnikitchen\",\"reply\":\"OK\"},{\"order\":\"atni\",\"reply\":"
                     "\"kitchen\"},{\"order\":\"atzz\",\"reply\":null}]\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, Remote,
                         testing::Values(ModeCase{"Implied", 1, {}},
                                         ModeCase{"Escaped", 2, {"--api=escaped"}}),
                         test::ByName());

// A node that moved out of range: each of its requests says so, its values are null, the run
// goes on with the next request and ends with 4.
TEST(RemoteFailures, ANodeOutOfReachFailsEachRequestAndTheRunGoesOn) {
  rfsim::Settings settings = network(1, 2);
  settings.unreachable = {2};
  Emulator module(settings);
  const test::RunResult run = run_program(
      {RFQUERY_PATH, "--json", "-p", "id,ni", "--remote", "0013A20040B00002", module.port(), "3"});
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_EQ(run.out, "{\"id\":null,\"ni\":null}\n");
  EXPECT_EQ(count_of(run.err, "No answer from the remote module 0013A20040B00002 - the "
                              "transmission failed\n"),
            2U)
      << run.err;
}

TEST(RemoteFailures, ANodeSlowerThanTheTimeoutIsNoAnswer) {
  rfsim::Settings settings = network(1, 1);
  settings.radio_delay = std::chrono::milliseconds(600);
  Emulator module(settings);
  const test::RunResult run = run_program(
      {RFQUERY_PATH, "--timeout", "200", "-p", "id", "--remote", "1", module.port(), "3"});
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_NE(run.err.find("atid:\nNo answer from the remote module with MY 0x1 (an address of 1 to "
                         "4 hex digits is a node's MY; its 64-bit address has 16) - none within "
                         "200 ms\n"),
            std::string::npos)
      << run.err;
}

TEST(RemoteAddress, WhatIsNoModulesAddressIsAUsageError) {
  Emulator module(network(1, 1));
  for (const char* address : {"", "12345", "0013A20040B0000", "0013A20040B000011", "FFFF", "fffe",
                              "000000000000FFFF", "FFFFFFFFFFFFFFFF", "x1", "-1", "+1", "0x12"}) {
    const test::RunResult run =
        run_program({RFQUERY_PATH, "--remote", address, module.port(), "3"});
    EXPECT_EQ(run.status, 2) << address << ": " << run.err;
    EXPECT_NE(run.err.find("Invalid remote address '" + std::string(address) + "'"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(count_of(run.err, "\n"), 1U) << run.err;
  }
  const test::RunResult all =
      run_program({RFCONFIG_PATH, "--remote", "all", module.port(), "1", "2", "3", "3"});
  EXPECT_EQ(all.status, 2) << all.err;
  EXPECT_EQ(count_of(all.err, "\n"), 1U) << all.err;
  EXPECT_TRUE(module.wire().empty()) << "nothing is sent";
}

// What a program writes on its standard error, read as it comes: when each piece first showed.
struct SeenOnStderr {
  std::string text;
  double seconds_to(const std::string& piece) const {
    const std::size_t at = text.find(piece);
    if (at == std::string::npos) return -1;
    for (const auto& [end, seconds] : arrivals)
      if (end >= at + piece.size()) return seconds;
    return -1;
  }
  std::vector<std::pair<std::size_t, double>> arrivals; // where the text ended, and when
};

SeenOnStderr stderr_as_it_comes(const std::vector<std::string>& argv, test::RunResult& run) {
  int err[2];
  EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
  test::RunOptions options;
  options.err_fd = err[1];
  const auto start = std::chrono::steady_clock::now();
  test::Running running(argv, options);
  close(err[1]);
  SeenOnStderr seen;
  char buffer[4096];
  for (ssize_t got; (got = read(err[0], buffer, sizeof buffer)) > 0;) {
    seen.text.append(buffer, static_cast<std::size_t>(got));
    seen.arrivals.emplace_back(
        seen.text.size(),
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  close(err[0]);
  run = running.finish();
  return seen;
}

// A discovery's order shows when it goes, not with its records NT (2.5 s) later.
TEST(RemoteApiTranscript, RfsendShowsAtndWhenItIsSentNotWithItsAnswer) {
  Emulator module(network(1, 2));
  test::RunResult run;
  const SeenOnStderr seen =
      stderr_as_it_comes({RFSEND_PATH, "--api", module.port(), "3", "atnd"}, run);
  EXPECT_EQ(run.status, 0) << seen.text;
  const double sent = seen.seconds_to("atnd\r\n");
  const double answered = seen.seconds_to("NODE1");
  ASSERT_GE(sent, 0) << seen.text;
  ASSERT_GE(answered, 0) << seen.text;
  EXPECT_GT(answered - sent, 1.0) << "atnd at " << sent << " s, its records at " << answered
                                  << " s:\n"
                                  << seen.text;
}

// A whole network: a discovery, then every node's reads with the nodes' requests in flight at
// once; a node out of reach holds up none of the others.
TEST(RemoteAll, ReadsEveryNodeTheDiscoveryFindsAndKeysTheJsonByAddress) {
  rfsim::Settings settings = network(1, 3);
  settings.unreachable = {2};
  Emulator module(settings);
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--json", "--remote", "all", module.port(), "3"});
  EXPECT_EQ(run.status, 4) << run.err;
  const std::string nulls = "{\"id\":null,\"my\":null,\"bd\":null,\"sl\":null,\"sh\":null,"
                            "\"ch\":null,\"ni\":null,\"ee\":null,\"pl\":null}";
  EXPECT_EQ(run.out, "{\"0013A20040B00001\":" + node_json(1) + ",\"0013A20040B00002\":" + nulls +
                         ",\"0013A20040B00003\":" + node_json(3) + "}\n");
  // Each answer under its own node's heading, in the order the answers came.
  for (const char* piece :
       {"Node 0013A20040B00001 \"NODE1\"\natid:3332\n",
        "Node 0013A20040B00002 \"NODE2\"\natid:\nNo answer from the remote module "
        "0013A20040B00002 - the transmission failed\n",
        "Node 0013A20040B00003 \"NODE3\"\natid:3332\n"})
    EXPECT_NE(run.err.find(piece), std::string::npos) << piece << " in:\n" << run.err;
}

// The last line of a run over the network says how many nodes answered and names each that
// did not, so that a script's tail -n 1 tells it; a run that reached every node says so too.
TEST(RemoteAll, TheLastLineNamesEachNodeThatDidNotAnswer) {
  rfsim::Settings settings = network(1, 4);
  settings.bd = 7;
  settings.unreachable = {2, 4};
  Emulator module(settings);
  const test::RunResult query =
      run_program({RFQUERY_PATH, "-p", "id", "--remote", "all", module.port(), "7"});
  EXPECT_EQ(query.status, 4) << query.err;
  const std::string summary = "2 of 4 nodes answered - no answer from 0013A20040B00002 "
                              "\"NODE2\", 0013A20040B00004 \"NODE4\"\n";
  ASSERT_GE(query.err.size(), summary.size());
  EXPECT_EQ(query.err.substr(query.err.size() - summary.size()), summary) << query.err;
  const test::RunResult send =
      run_program({RFSEND_PATH, "--remote", "all", module.port(), "7", "atmy"});
  EXPECT_EQ(send.status, 4) << send.err;
  ASSERT_GE(send.err.size(), summary.size());
  EXPECT_EQ(send.err.substr(send.err.size() - summary.size()), summary) << send.err;
}

TEST(RemoteAll, RfsendSendsTheOrdersToEveryNode) {
  Emulator module(network(2, 2));
  const test::RunResult run = run_program(
      {RFSEND_PATH, "--api=escaped", "--json", "--remote", "all", module.port(), "3", "atmy"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "{\"0013A20040B00001\":[{\"order\":\"atmy\",\"reply\":\"1\"}],"
                     "\"0013A20040B00002\":[{\"order\":\"atmy\",\"reply\":\"2\"}]}\n");
  EXPECT_TRUE(run.err.ends_with("\n2 of 2 nodes answered\n")) << run.err;
}

TEST(RemoteAll, TwentyNodesTakeAboutTheDiscoveryAndOneNodesReads) {
  rfsim::Settings settings = network(1, 20);
  settings.bd = 7; // 115200 bit/s: the line carries twenty nodes' frames in well under NT
  // A request in flight for every node is more than the module's 202-byte receive buffer
  // holds: this module obeys no limit until the tools keep their window within it.
  settings.receive_buffer = 0;
  Emulator module(settings);
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--json", "--remote", "all", module.port(), "7"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(count_of(run.out, "\"ni\":\"NODE"), 20U) << run.out;
  // NT is 2.5 s; twenty nodes read one after another would take some 6 s more.
  EXPECT_LT(run.seconds, 6.0);
}

TEST(RemoteAll, NoNodeFoundEndsWith4) {
  Emulator module(network(1, 0));
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--json", "--remote", "all", module.port(), "3"});
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_EQ(run.out, "{}\n");
  EXPECT_NE(run.err.find("No remote module answered the discovery\n"), std::string::npos);
}

} // namespace

namespace {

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

// A remote module's whole configuration: saved, changed by a profile, and checked again.
TEST(RemoteProfiles, SaveLoadAndCheckAModuleOverTheAir) {
  Emulator module(network(1, 2));
  const test::RunResult saved =
      run_program({RFQUERY_PATH, "--remote", "2", "--save", "-", module.port(), "3"});
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_NE(saved.out.find("\"sl\": \"40B00002\""), std::string::npos) << saved.out;
  EXPECT_NE(saved.out.find("\"ni\": \"NODE2\""), std::string::npos) << saved.out;
  const std::string profile =
      testing::TempDir() + "remote_profile_" + std::to_string(getpid()) + ".json";
  if (FILE* file = std::fopen(profile.c_str(), "w")) {
    std::fputs("{\"format\":\"rftools-profile\",\"version\":1,\"identity\":{\"hv\":\"1744\"},"
               "\"parameters\":{\"ni\":\"roof\",\"pl\":\"2\"}}",
               file);
    std::fclose(file);
  }
  const test::RunResult load = run_program({RFCONFIG_PATH, "--remote", "0013A20040B00002", "--load",
                                            profile, "--json", module.port(), "3"});
  EXPECT_EQ(load.status, 0) << load.err;
  EXPECT_EQ(load.out, "{\"changed\":true,\"set\":{\"ni\":{\"from\":\"NODE2\",\"to\":\"roof\"},"
                      "\"pl\":{\"from\":\"4\",\"to\":\"2\"}},\"unchanged\":[],\"skipped\":{},"
                      "\"refused\":{}}\n");
  const test::RunResult check = run_program(
      {RFCONFIG_PATH, "--remote", "2", "--load", profile, "--check", module.port(), "3"});
  EXPECT_EQ(check.status, 0) << check.err << check.out;
}

TEST(RemoteProfiles, SaveEveryNodeIntoAFolderByAddress) {
  rfsim::Settings settings = network(1, 3);
  settings.bd = 7;
  settings.unreachable = {2};
  Emulator module(settings);
  const std::string folder = testing::TempDir() + "every_node_profiles_" + std::to_string(getpid());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--remote", "all", "--save", folder, module.port(), "7"});
  EXPECT_EQ(run.status, 4) << "node 2 gave nothing: " << run.err;
  EXPECT_NE(file_text(folder + "/0013A20040B00001.json").find("\"ni\": \"NODE1\""),
            std::string::npos);
  EXPECT_NE(file_text(folder + "/0013A20040B00003.json").find("\"ni\": \"NODE3\""),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder + "/0013A20040B00002.json"));
  const test::RunResult no_folder = run_program(
      {RFQUERY_PATH, "--remote", "all", "--save", folder + "/missing", module.port(), "7"});
  EXPECT_EQ(no_folder.status, 255);
  EXPECT_NE(no_folder.err.find("Unable to write profiles into " + folder + "/missing"),
            std::string::npos);
}

} // namespace

namespace {

// An AC that does not reach the remote module applied nothing: it says so, and the run ends
// with 4.
TEST(RemoteFailures, AnApplyThatDoesNotReachTheModuleIsNoSuccess) {
  rfsim::Settings settings = network(1, 3);
  settings.unreachable = {3};
  Emulator module(settings);
  const test::RunResult run =
      run_program({RFCONFIG_PATH, "--remote", "3", module.port(), "3332", "3", "2", "3", "3"});
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_NE(run.err.find("atac\r\nNo answer from the remote module with MY 0x3 (an address of 1 to "
                         "4 hex digits is a node's MY; its 64-bit address has 16) - the "
                         "transmission failed\n"),
            std::string::npos)
      << run.err;
}

// A module on the line that answers no frame at all (AP=0) is the one at fault, not the remote.
TEST(RemoteFailures, ALocalModuleThatAnswersNoFrameIsTheSilentOne) {
  Emulator module(network(0, 3));
  const test::RunResult run = run_program(
      {RFQUERY_PATH, "--timeout", "300", "-p", "id", "--remote", "1", module.port(), "3"});
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_NE(run.err.find("No answer from the module on " + module.port()), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("No answer from the remote module"), std::string::npos) << run.err;
}

} // namespace

namespace {

// A run that a signal stopped, or a node that did not answer every read, leaves the old
// profiles as they were.
TEST(RemoteProfiles, AStoppedRunLeavesTheSavedProfilesAsTheyWere) {
  const std::string folder = testing::TempDir() + "kept_profiles_" + std::to_string(getpid());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  {
    rfsim::Settings fast = network(1, 2);
    fast.bd = 7;
    Emulator module(fast);
    const test::RunResult run =
        run_program({RFQUERY_PATH, "--remote", "all", "--save", folder, module.port(), "7"});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const std::string first = file_text(folder + "/0013A20040B00001.json");
  ASSERT_NE(first.find("\"ni\": \"NODE1\""), std::string::npos);
  rfsim::Settings slow = network(1, 2);
  slow.bd = 7;
  slow.radio_delay = std::chrono::milliseconds(400);
  Emulator module(slow);
  test::Running running({RFQUERY_PATH, "--remote", "all", "--save", folder, module.port(), "7"});
  std::this_thread::sleep_for(std::chrono::milliseconds(4000)); // the discovery, then some reads
  running.signal(SIGTERM);
  const test::RunResult run = running.finish();
  EXPECT_EQ(run.signal, SIGTERM) << run.err;
  EXPECT_EQ(file_text(folder + "/0013A20040B00001.json"), first);
}

} // namespace
