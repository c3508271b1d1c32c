// rfnet set where the radio loses frames and where a signal comes at any moment: every node ends
// on the new values, or the report says which one is where; nothing is left queued.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/emulator.h"
#include "support/network_settings.h"
#include "support/read_file.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;

rfsim::Settings network(int nodes, int loss_percent = 0, std::uint64_t seed = 1) {
  rfsim::Settings settings = test::api_network(nodes);
  settings.radio_delay = std::chrono::milliseconds(5);
  settings.radio_loss_percent = loss_percent;
  settings.seed = seed;
  return settings;
}

// Each node's network id as it runs, and whether a value waits queued on it, as "1:2001 2:2001".
std::string node_ids(const Emulator& module, int nodes) {
  std::string ids;
  for (int k = 1; k <= nodes; ++k) {
    const std::optional<std::uint32_t> running = module.get().node_running_id(k);
    const std::optional<std::string> stored = module.get().node_value(k, "ID");
    char text[32];
    std::snprintf(text, sizeof text, "%X", running.value_or(0));
    ids += (ids.empty() ? "" : " ") + std::to_string(k) + ":" + text;
    if (stored.value_or("") != text) ids += "(queued " + stored.value_or("?") + ")";
  }
  return ids;
}

std::string all_on(int nodes, const std::string& id) {
  std::string ids;
  for (int k = 1; k <= nodes; ++k)
    ids += (ids.empty() ? "" : " ") + std::to_string(k) + ":" + id;
  return ids;
}

test::RunOptions long_run() {
  test::RunOptions options;
  options.limit = std::chrono::seconds(120);
  return options;
}

struct Lossy {
  int nodes;
  int loss_percent;
  std::uint64_t seed;
};

class LossyChannel : public testing::TestWithParam<Lossy> {};

// Seeds that stranded nodes before: the first discovery missed some, and nothing came back for
// them.
TEST_P(LossyChannel, EveryNodeEndsOnTheNewValuesAndStatusZeroMeansConfirmed) {
  const Lossy& lossy = GetParam();
  Emulator module(network(lossy.nodes, lossy.loss_percent, lossy.seed));
  const test::RunResult run =
      run_program({RFNET_PATH, "-q", "set", module.port(), "7", "id=2001"}, long_run());
  const std::string ids = node_ids(module, lossy.nodes);
  EXPECT_EQ(module->value("ID"), "2001") << run.err;
  if (run.status == 0) {
    EXPECT_EQ(ids, all_on(lossy.nodes, "2001")) << run.err;
  } else {
    // Not confirmed is said, node by node; the network is still whole.
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_NE(run.err.find(" is unknown"), std::string::npos) << run.err;
  }
  EXPECT_EQ(ids, all_on(lossy.nodes, "2001")) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Seeds, LossyChannel,
                         testing::Values(Lossy{8, 15, 4}, Lossy{20, 5, 3}, Lossy{12, 30, 7}));

// A roster: the backup's network.json, with one node more than the network has.
std::string roster_with_a_missing_node(const std::string& name) {
  const std::string folder = testing::TempDir() + name + std::to_string(getpid());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  std::ofstream(folder + "/network.json")
      << "{\n  \"format\": \"rftools-network\",\n  \"version\": 1,\n  \"time\": "
         "\"2027-01-01T00:00:00Z\",\n  \"local\": \"0013A2004086D1E5\",\n  \"nodes\": [\n"
         "    {\"address\": \"0013A20040B00001\", \"ni\": \"NODE1\"},\n"
         "    {\"address\": \"0013A20040B00002\", \"ni\": \"NODE2\"},\n"
         "    {\"address\": \"0013A20040B00009\", \"ni\": \"NODE9\"}\n  ]\n}\n";
  return folder;
}

TEST(RfnetRoster, ANodeOfTheRosterNotFoundHoldsTheChangeBackAndPartialGoesOn) {
  Emulator module(network(2));
  const std::string folder = roster_with_a_missing_node("roster");
  const test::RunResult held =
      run_program({RFNET_PATH, "--json", "--expect", folder, "set", module.port(), "7", "id=2001"});
  EXPECT_EQ(held.status, 4) << held.err;
  EXPECT_NE(held.out.find("\"0013A20040B00009\":\"not found\""), std::string::npos) << held.out;
  EXPECT_NE(held.err.find("Node 0013A20040B00009 \"NODE9\" of the roster was not found by 2 "
                          "discoveries\n"),
            std::string::npos)
      << held.err;
  EXPECT_EQ(module->value("ID"), "3332");
  EXPECT_EQ(node_ids(module, 2), all_on(2, "3332"));

  const test::RunResult partial =
      run_program({RFNET_PATH, "--json", "--partial", "--expect", folder + "/network.json", "set",
                   module.port(), "7", "id=2001"});
  EXPECT_EQ(partial.status, 4) << partial.err;
  EXPECT_EQ(partial.out,
            "{\"applied\":true,\"nodes\":{\"0013A20040B00001\":\"followed\","
            "\"0013A20040B00002\":\"followed\",\"0013A20040B00009\":\"unknown\"},"
            "\"local\":\"applied\",\"changes\":{\"0013A20040B00001\":{\"id\":{\"from\":\"3332\","
            "\"to\":\"2001\"}},\"0013A20040B00002\":{\"id\":{\"from\":\"3332\",\"to\":\"2001\"}},"
            "\"local\":{\"id\":{\"from\":\"3332\",\"to\":\"2001\"}}}}\n")
      << partial.err;
  // It looked for the missing node on the old values, and came back.
  EXPECT_NE(partial.err.find("looking for nodes left on the old values"), std::string::npos)
      << partial.err;
  EXPECT_EQ(module->value("ID"), "2001");
  EXPECT_EQ(node_ids(module, 2), all_on(2, "2001"));
  std::filesystem::remove_all(folder);

  const test::RunResult bad = run_program(
      {RFNET_PATH, "--expect", "/nonexistent/roster.txt", "set", module.port(), "7", "id=2002"});
  EXPECT_EQ(bad.status, 2) << bad.err;
  EXPECT_EQ(bad.err, "The roster \"/nonexistent/roster.txt\" is neither a backup's folder nor its "
                     "network.json\n");
}

// Waits until the module has received `bytes` (a frame's telling part), at most `limit`.
bool wait_for_wire(const Emulator& module, const std::string& bytes, std::size_t from = 0,
                   std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    // What has come so far, without waiting for the line to settle: the run goes on meanwhile.
    std::string wire;
    for (const rfsim::Chunk& chunk : module.get().received())
      wire += chunk.bytes;
    if (wire.size() > from && wire.find(bytes, from) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

struct Moment {
  const char* name;
  std::string wire; // what the module has received when the signal goes
  int signal;
  const char* said;
  const char* ids; // where every module ends
};

class SignalDuringSet : public testing::TestWithParam<Moment> {};

TEST_P(SignalDuringSet, LeavesTheNetworkWholeWithNothingQueuedAndDiesByIt) {
  const Moment& moment = GetParam();
  Emulator module(network(5));
  test::Running run({RFNET_PATH, "set", module.port(), "7", "id=2001"});
  ASSERT_TRUE(wait_for_wire(module, moment.wire)) << moment.name;
  run.signal(moment.signal);
  const test::RunResult result = run.finish();
  EXPECT_EQ(result.signal, moment.signal) << result.err;
  EXPECT_NE(result.err.find(moment.said), std::string::npos) << result.err;
  EXPECT_EQ(node_ids(module, 5), all_on(5, moment.ids)) << result.err;
  EXPECT_EQ(module->value("ID"), moment.ids) << result.err;
  // Nothing waits queued on the local module: its next apply changes nothing.
  EXPECT_EQ(run_program({RFSEND_PATH, "--api", module.port(), "7", "atac"}).status, 0);
  EXPECT_EQ(module->value("ID"), moment.ids);
}

// A remote set of ID 2001 queued (no apply bit): 0x17, options 0, "ID", 0x20 0x01.
const std::string queued_set = std::string("\x00ID\x20\x01", 5);
// A node's apply: options 0x02, "AC".
const std::string node_apply = std::string("\x02"
                                           "AC",
                                           3);

INSTANTIATE_TEST_SUITE_P(
    Moments, SignalDuringSet,
    testing::Values(Moment{"QueuedSigint", queued_set, SIGINT,
                           "Stopping once the queued values are put back\n", "3332"},
                    Moment{"QueuedSigterm", queued_set, SIGTERM,
                           "Nothing was applied: each module's queued values were put back\n",
                           "3332"},
                    Moment{"ApplySigint", node_apply, SIGINT,
                           "Stopping once the local module is on the new values\n", "2001"},
                    Moment{"ApplySighup", node_apply, SIGHUP,
                           "Stopping once the local module is on the new values\n", "2001"}),
    [](const testing::TestParamInfo<Moment>& each) { return std::string(each.param.name); });

} // namespace

namespace {

// Sent to every node, a change of reach moves them all out of the local module's reach.
TEST(RfsendRemoteAll, AnOrderThatChangesReachIsRefusedBeforeAnythingIsSent) {
  Emulator module(network(2));
  for (const char* order : {"atid2002", "ATCH D", "atmm1", "atee1", "atre"}) {
    const test::RunResult run =
        run_program({RFSEND_PATH, "--remote", "all", module.port(), "7", "atni X", order, "atwr"});
    EXPECT_EQ(run.status, 2) << order << ": " << run.err;
    const std::string named = std::string(order) == "atre"
                                  ? "send it to one node with --remote ADDR"
                                  : "use rfnet set " + module.port() + " 7 ";
    EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_TRUE(module.wire().empty()) << "nothing is sent";
  // A read of them is no change.
  EXPECT_EQ(run_program({RFSEND_PATH, "--remote", "all", module.port(), "7", "atid"}).status, 0);
}

} // namespace

namespace {

// A node out of reach while the values are read and queued is left out with --partial; the look
// on the old values finds it once it is back, and moves it.
TEST(RfnetSet, ANodeAwayDuringTheChangeIsMovedWhenItIsBack) {
  rfsim::Settings settings = network(3);
  settings.faults.away = {{2, std::chrono::milliseconds(4000), std::chrono::milliseconds(7000)}};
  Emulator module(settings);
  const test::RunResult run = run_program(
      {RFNET_PATH, "--json", "--partial", "set", module.port(), "7", "id=2001"}, long_run());
  EXPECT_NE(run.err.find("looking for nodes left on the old values"), std::string::npos) << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "{\"applied\":true,\"nodes\":{\"0013A20040B00001\":\"followed\","
                     "\"0013A20040B00002\":\"followed\",\"0013A20040B00003\":\"followed\"},"
                     "\"local\":\"applied\",\"changes\":{\"0013A20040B00001\":{\"id\":{\"from\":"
                     "\"3332\",\"to\":\"2001\"}},\"0013A20040B00002\":{\"id\":{\"from\":\"3332\","
                     "\"to\":\"2001\"}},\"0013A20040B00003\":{\"id\":{\"from\":\"3332\",\"to\":"
                     "\"2001\"}},\"local\":{\"id\":{\"from\":\"3332\",\"to\":\"2001\"}}}}\n")
      << run.err;
  EXPECT_EQ(node_ids(module, 3), all_on(3, "2001"));
}

// An answer that comes twice (a lost acknowledgement) is one answer; one that comes after the
// timeout is none, and the node is named.
TEST(RfnetSet, AnswersTwiceOrTooLate) {
  rfsim::Settings twice = network(3);
  twice.faults.twice = {2};
  Emulator module(twice);
  const test::RunResult run = run_program({RFNET_PATH, "set", module.port(), "7", "id=2001"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(node_ids(module, 3), all_on(3, "2001"));

  rfsim::Settings late = network(3);
  late.faults.late = {{3, std::chrono::milliseconds(3000)}};
  Emulator slow(late);
  const test::RunResult stopped =
      run_program({RFNET_PATH, "--timeout", "1000", "set", slow.port(), "7", "id=2001"});
  EXPECT_EQ(stopped.status, 4) << stopped.err;
  EXPECT_NE(stopped.err.find("Node 0013A20040B00003 \"NODE3\" did not take id=2001"),
            std::string::npos)
      << stopped.err;
  // Its late answers did apply the queued value on it: it was put back.
  EXPECT_EQ(node_ids(slow, 3), all_on(3, "3332"));
  EXPECT_EQ(slow->value("ID"), "3332");
}

} // namespace

namespace {

// A gateway in AT mode, as it leaves the factory: API mode for the run, AT mode again after it,
// whatever its end.
TEST(RfnetGateway, InAtModeIsPutIntoApiModeForTheRunAndBackAfterIt) {
  rfsim::Settings settings = network(2);
  settings.ap = 0;
  Emulator module(settings);
  const test::RunResult list = run_program({RFNET_PATH, "list", module.port(), "7"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("0013A20040B00002  2   NODE2"), std::string::npos) << list.err;
  EXPECT_NE(list.err.find("is in AT mode (AP=0): in API mode (AP=1) for this run, not saved"),
            std::string::npos)
      << list.err;
  EXPECT_EQ(module->api_mode(), 0);

  const test::RunResult set = run_program({RFNET_PATH, "set", module.port(), "7", "id=2001"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(module->api_mode(), 0);
  EXPECT_EQ(module->value("ID"), "2001");
  EXPECT_EQ(node_ids(module, 2), all_on(2, "2001"));

  const std::size_t before = module.wire().size();
  test::Running stopped({RFNET_PATH, "list", module.port(), "7"});
  ASSERT_TRUE(wait_for_wire(module, "ND", before));
  stopped.signal(SIGINT);
  const test::RunResult result = stopped.finish();
  EXPECT_EQ(result.signal, SIGINT) << result.err;
  EXPECT_EQ(module->api_mode(), 0) << result.err;
}

} // namespace

namespace {

// After an intended change, the backup takes it: a check then finds no drift.
TEST(RfnetSet, UpdateTakesTheConfirmedValuesIntoTheBackup) {
  Emulator module(network(2));
  const std::string folder = testing::TempDir() + "update" + std::to_string(getpid());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  ASSERT_EQ(run_program({RFNET_PATH, "-q", "backup", module.port(), "7", folder}).status, 0);
  const test::RunResult set = run_program(
      {RFNET_PATH, "-q", "--update", folder, "set", module.port(), "7", "pl=2", "ni=ROOF"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_NE(set.err.find(": 3 profiles updated with pl=2 ni=ROOF\n"), std::string::npos) << set.err;
  const test::RunResult check =
      run_program({RFNET_PATH, "-q", "check", module.port(), "7", folder});
  EXPECT_EQ(check.status, 0) << check.err << check.out;
  EXPECT_EQ(check.out, "");
  std::filesystem::remove_all(folder);
  EXPECT_EQ(run_program({RFNET_PATH, "--update", folder, "list", module.port(), "7"}).status, 2);
}

} // namespace

namespace {

// A backup through a gateway in AT mode records its AP as the module has it, and a check of it
// finds no drift there.
TEST(RfnetGateway, ABackupInAtModeRecordsTheModulesOwnAp) {
  rfsim::Settings settings = network(1);
  settings.ap = 0;
  Emulator module(settings);
  const std::string folder = testing::TempDir() + "gateway" + std::to_string(getpid());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  ASSERT_EQ(run_program({RFNET_PATH, "-q", "backup", module.port(), "7", folder}).status, 0);
  const std::string profile = test::read_file(folder + "/0013A2004086D1E5.json");
  EXPECT_NE(profile.find("\"ap\": \"0\""), std::string::npos) << profile;
  const test::RunResult check =
      run_program({RFNET_PATH, "-q", "check", module.port(), "7", folder});
  EXPECT_EQ(check.status, 0) << check.err << check.out;
  EXPECT_EQ(module->api_mode(), 0);
  std::filesystem::remove_all(folder);
}

} // namespace

namespace {

// A backup's file that is a FIFO with no writer: the first signal ends the wait for it.
TEST(RfnetBackupFile, AFifoWithNoWriterHearsTheFirstSignal) {
  const std::string folder = testing::TempDir() + "fifo" + std::to_string(getpid());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  ASSERT_EQ(mkfifo((folder + "/network.json").c_str(), 0600), 0);
  test::Running run({RFNET_PATH, "check", "/nonexistent-port", "7", folder});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  run.signal(SIGTERM);
  const test::RunResult result = run.finish();
  EXPECT_EQ(result.signal, SIGTERM) << result.err;
  EXPECT_LT(result.seconds, 10.0);
  std::filesystem::remove_all(folder);
}

} // namespace

namespace {

// What the report says of each node is where the node is: one said to be left on the old values
// runs on them, and one that may hold the new values queued is named.
TEST(RfnetSet, TheReportSaysWhereEachNodeIsOnALossyChannelAndWithANodeAway) {
  rfsim::Settings lossy = network(12, 30, 8);
  Emulator module(lossy);
  const test::RunResult run = run_program(
      {RFNET_PATH, "-q", "--partial", "set", module.port(), "7", "id=2001"}, long_run());
  for (int k = 1; k <= 12; ++k) {
    char node[64];
    std::snprintf(node, sizeof node, "Node 0013A20040B%05X \"NODE%d\"", k, k);
    const std::size_t at = run.err.find(node);
    const std::size_t end = run.err.find('\n', at);
    const bool left =
        at != std::string::npos &&
        run.err.substr(at, end - at).find("left on the old values") != std::string::npos;
    if (left) {
      EXPECT_EQ(module.get().node_running_id(k), 0x3332u) << node << "\n" << run.err;
    }
  }

  rfsim::Settings away = network(8);
  away.faults.away = {{3, std::chrono::milliseconds(5100), std::chrono::milliseconds(30000)}};
  Emulator gone(away);
  const test::RunResult stopped =
      run_program({RFNET_PATH, "-q", "set", gone.port(), "7", "id=2001"}, long_run());
  EXPECT_EQ(stopped.status, 4) << stopped.err;
  if (gone.get().node_value(3, "ID") == "2001") {
    EXPECT_NE(stopped.err.find("Node 0013A20040B00003 \"NODE3\" gave no answer to the put back"),
              std::string::npos)
        << stopped.err;
    EXPECT_EQ(stopped.err.find("each module's queued values were put back"), std::string::npos)
        << stopped.err;
  }
}

} // namespace
