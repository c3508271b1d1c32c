// Whole runs in the test's own process against rfsim's module, on a simulated clock: command
// mode with fixed delays and with --wait, API mode, a discovery and --remote all. The same run
// gives the same bytes, delays and transcript every time, and a run of seconds takes
// microseconds of the machine's time.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "api/api_mode.h"
#include "base/exit_status.h"
#include "catalog/order.h"
#include "command_mode/command_mode.h"
#include "line/speeds.h"
#include "support/expected_transcripts.h"
#include "support/read_lines.h"
#include "testkit/sim_run.h"
#include "tool/every_node.h"

namespace {

using test::reads;
using test::SimRun;

// An order as rfsend sends it: the user's own text, read as the module reads it.
ToolLine order(const std::string& text) {
  OrderText read = read_order(text);
  Request request = make_request(std::move(read.letters), std::move(read.parameter));
  request.verbatim = text;
  request.fault = read.fault;
  return {std::move(request), text + "\r\n", {}, {}};
}

std::vector<ToolLine> orders(const std::vector<std::string>& texts) {
  std::vector<ToolLine> lines;
  for (const std::string& text : texts)
    lines.push_back(order(text));
  return lines;
}

const std::vector<std::string> nine = {"id", "my", "bd", "sl", "sh", "ch", "ni", "ee", "pl"};

RunOptions fixed_delays_run() { return {.protocol = &command_mode_protocol, .target = {}}; }

RunOptions answer_driven_run() {
  RunOptions options = fixed_delays_run();
  options.wait_for_answers = true;
  return options;
}

RunOptions api_run() {
  RunOptions options = answer_driven_run();
  options.protocol = &api_mode_protocol;
  return options;
}

rfsim::Settings api_module(int nodes = 0) {
  rfsim::Settings settings;
  settings.ap = 1;
  settings.nodes = nodes;
  return settings;
}

TEST(SimRun, AFixedDelayRunKeepsItsDelaysAndShowsEveryAnswer) {
  SimRun sim({}, fixed_delays_run());
  const RunResult result = sim.lines(reads(nine));
  EXPECT_EQ(result.status, exit_completed);
  EXPECT_TRUE(test::transcript_is(sim.transcript.text(), test::factory_transcript));
  EXPECT_EQ(sim.written_at_ms("+++"), 0);
  EXPECT_EQ(sim.written_at_ms("atid\r\n"), 2000);
  EXPECT_EQ(sim.written_at_ms("atpl\r\n"), 2400);
  EXPECT_EQ(sim.written_at_ms("atcn\r\n"), 2450);
  EXPECT_EQ(sim.elapsed_ms(), 2500) << "the end on the 500 ms looks";
  EXPECT_FALSE(sim.module.in_command_mode());
}

TEST(SimRun, AnAnswerDrivenRunFollowsTheAnswers) {
  SimRun sim({}, answer_driven_run());
  const RunResult result = sim.lines(reads(nine));
  EXPECT_EQ(result.status, exit_completed) << sim.transcript.text();
  EXPECT_EQ(sim.transcript.text(), test::factory_transcript + "OK\n");
  EXPECT_EQ(sim.line->wire().substr(sim.line->wire().size() - 5), "atcn\r");
  EXPECT_LT(sim.elapsed_ms(), 1400);
  EXPECT_FALSE(sim.module.in_command_mode());
}

TEST(SimRun, AnApiRunReadsEveryValueInFrames) {
  SimRun sim(api_module(), api_run());
  const RunResult result = sim.lines(reads(nine));
  EXPECT_EQ(result.status, exit_completed) << sim.transcript.text();
  EXPECT_EQ(answer_text(result.answers[0]), "3332");
  EXPECT_LT(sim.elapsed_ms(), 250);
}

TEST(SimRun, RemoteAllReadsEveryNode) {
  SimRun sim(api_module(3), api_run());
  const RunResult result = sim.lines({discovery_line()}, AtcnEcho::hidden,
                                     for_every_node(
                                         [](const Target& target) {
                                           return reads({"id", "my"}, target);
                                         },
                                         1));
  EXPECT_EQ(result.status, exit_completed) << sim.transcript.text();
  ASSERT_TRUE(result.groups) << sim.transcript.text();
  const std::vector<Answer>& nodes = result.groups->answers; // the discovery's is apart
  ASSERT_EQ(nodes.size(), 6U) << sim.transcript.text();
  EXPECT_EQ(answer_text(nodes[1]), "1");
  EXPECT_EQ(answer_text(nodes[5]), "3");
}

// The transcript as it stood every `step_ms` of the run, up to `until_ms`.
struct Snapshots {
  std::vector<std::pair<long, std::string>> taken;
  /// When the transcript first held `text`, in ms from the start; -1: never.
  long first_holding(const std::string& text) const {
    for (const auto& [at, shown] : taken)
      if (shown.find(text) != std::string::npos) return at;
    return -1;
  }
};

void take_snapshots(SimRun& sim, Snapshots& snapshots, long step_ms, long until_ms) {
  for (long at = 0; at <= until_ms; at += step_ms) {
    sim.line->at(sim.started + std::chrono::milliseconds(at), [&sim, &snapshots, at] {
      snapshots.taken.emplace_back(at, sim.transcript.text());
    });
  }
}

// In API mode a request shows when it goes, as its echo does in command mode, and its answer
// completes it when it comes: a discovery's "atnd" is on the transcript for all of NT.
TEST(SimApiTranscript, ARequestShowsWhenItIsSentAndItsAnswerWhenItComes) {
  SimRun sim(api_module(2), api_run());
  Snapshots snapshots;
  take_snapshots(sim, snapshots, 50, 4000);
  const RunResult result = sim.lines(orders({"atnd", "atid"}));
  EXPECT_EQ(result.status, exit_completed) << sim.transcript.text();
  const long sent = snapshots.first_holding("atnd\r\n");
  const long answered = snapshots.first_holding("NODE1");
  EXPECT_GE(sent, 0) << sim.transcript.text();
  EXPECT_LT(sent, 200) << "the discovery shows once its frame is out";
  EXPECT_GE(answered, 2500) << "its records come when NT has passed";
  EXPECT_EQ(sim.transcript.text().find("atnd\r\n"), sim.transcript.text().rfind("atnd\r\n"))
      << "shown once:\n"
      << sim.transcript.text();
  EXPECT_NE(sim.transcript.text().find("NODE2\n\n\natid\r\n3332\n"), std::string::npos)
      << sim.transcript.text();
}

// --remote all: each node's request shows under its heading when it goes, not when its answer
// comes (the time sweep holds each answer to its node's heading).
TEST(SimApiTranscript, RemoteAllShowsEachRequestWhenItGoesUnderItsNode) {
  rfsim::Settings settings = api_module(3);
  settings.node_radio_delays = {std::chrono::milliseconds(400), std::chrono::milliseconds(100),
                                std::chrono::milliseconds(250)};
  SimRun sim(settings, api_run());
  Snapshots snapshots;
  take_snapshots(sim, snapshots, 10, 8000);
  const RunResult result = sim.lines({discovery_line()}, AtcnEcho::hidden,
                                     for_every_node(
                                         [](const Target& target) {
                                           return reads({"my", "ni"}, target);
                                         },
                                         1));
  EXPECT_EQ(result.status, exit_completed) << sim.transcript.text();
  const long asked = snapshots.first_holding("Node 0013A20040B00001 \"NODE1\"\natmy:");
  const long answered = snapshots.first_holding("atmy:1\n");
  EXPECT_GE(asked, 0) << sim.transcript.text();
  EXPECT_GE(answered, asked + 300) << "node 1 answers after its radio delay:\n"
                                   << sim.transcript.text();
}

RunOptions auto_speed_run() {
  RunOptions options = answer_driven_run();
  options.auto_speed = true;
  return options;
}

// Speed mode auto finds the module at each speed, and every try that failed waited out its
// answer: the guard time before the next "+++" held.
TEST(SimAutoSpeed, FindsTheModuleAtEverySpeedAndRunsThere) {
  for (std::uint32_t bd = 0; bd <= 7; ++bd) {
    rfsim::Settings settings;
    settings.bd = static_cast<int>(bd);
    SimRun sim(settings, auto_speed_run(), {search_order[0], {}});
    const RunResult result = sim.lines(reads(nine));
    const std::string transcript = sim.transcript.text();
    EXPECT_EQ(result.status, exit_completed) << transcript;
    const int rate = rfsim::rate_of_bd(bd);
    EXPECT_NE(transcript.find("Found the module at " + std::to_string(rate) +
                              " bit/s (speed_mode " + std::to_string(bd) + ")\natid:3332\n"),
              std::string::npos)
        << transcript;
    EXPECT_EQ(answer_text(result.answers[2]), std::to_string(bd));
    const std::vector<rfsim::Chunk>& chunks = sim.line->chunks();
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks.back().bytes, "atcn\r");
    EXPECT_EQ(chunks.back().host_rate, rate);
    for (std::size_t i = 1; i < chunks.size() && chunks[i].bytes == "+++"; ++i) {
      EXPECT_GE(sim.ms_since_start(chunks[i].at) - sim.ms_since_start(chunks[i - 1].at), 2000.0)
          << "before try " << i + 1 << " at " << rate;
    }
    EXPECT_FALSE(sim.module.in_command_mode());
  }
}

TEST(SimAutoSpeed, NoModuleAtAnySpeedEndsWithStatus4WithoutAtcn) {
  rfsim::Settings settings;
  settings.gt_ms = 3300; // longer than the tool's silences: it never takes "+++"
  RunOptions options = auto_speed_run();
  options.answer_timeout_ms = 200;
  SimRun sim(settings, options, {search_order[0], {}});
  const RunResult result = sim.lines(reads(nine));
  EXPECT_EQ(result.status, exit_no_answer);
  EXPECT_NE(sim.transcript.text().find("No module answered on /dev/ttySIM at any speed\n"),
            std::string::npos)
      << sim.transcript.text();
  std::string tries;
  for (int i = 0; i < 8; ++i)
    tries += "+++";
  EXPECT_EQ(sim.line->wire(), tries);
}

std::vector<int> node_numbers(const Answer& discovery) {
  std::vector<int> numbers;
  for (const NdRecord& node : discovery.nodes)
    numbers.push_back(std::stoi(node.ni.substr(4)));
  return numbers;
}

// NT set to 5 s: the last node answers at 3.75 s, later than the module's default NT and the
// timeout (1 s) together. The run knows the NT it set and waits for it.
TEST(SimDiscovery, AnNtSetEarlierInTheRunIsWaitedFor) {
  rfsim::Settings settings;
  settings.nodes = 3;
  RunOptions options = answer_driven_run();
  options.answer_timeout_ms = 1000;
  SimRun sim(settings, options);
  const RunResult result = sim.lines(orders({"atnt32", "atnd", "atid"}), AtcnEcho::shown);
  EXPECT_EQ(result.status, exit_completed) << sim.transcript.text();
  EXPECT_EQ(node_numbers(result.answers[1]), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(answer_text(result.answers[2]), "3332");
  EXPECT_GE(sim.written_at_ms("atid"), sim.written_at_ms("atnd") + 5000);
}

// NT set to 5 s by a run before: the next run reads it before its discovery, and waits for it.
TEST(SimDiscovery, AnNtSetByAnEarlierRunIsReadFirst) {
  rfsim::Settings settings;
  settings.nodes = 3;
  test::SimWorld world(settings, {});
  {
    SimRun first(world, answer_driven_run());
    EXPECT_EQ(first.lines(orders({"atnt32"}), AtcnEcho::shown).status, exit_completed);
  }
  world.clock.advance_to(world.clock.now() + std::chrono::seconds(2)); // the guard time of silence
  RunOptions options = answer_driven_run();
  options.answer_timeout_ms = 1000;
  SimRun sim(world, options);
  const RunResult result = sim.lines(orders({"atnd", "atid"}), AtcnEcho::shown);
  EXPECT_EQ(result.status, exit_completed) << sim.transcript.text();
  EXPECT_EQ(node_numbers(result.answers[0]), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(answer_text(result.answers[1]), "3332");
  EXPECT_EQ(sim.line->wire(), "+++atnt\r\natnd\r\natid\r\natcn\r");
  EXPECT_TRUE(sim.transcript.text().starts_with("+++\nOK\natnt\r\n32\natnd\r\n"))
      << sim.transcript.text();
  EXPECT_GE(sim.written_at_ms("atid"), sim.written_at_ms("atnd") + 5000);
}

// At 1200 bit/s twenty records take longer on the line than NT and the timeout together: the
// wait goes on while they come, and the next orders get their own answers.
TEST(SimDiscovery, TwentyRecordsThatOutlastNtAt1200) {
  rfsim::Settings settings;
  settings.bd = 0;
  settings.nodes = 20;
  SimRun sim(settings, answer_driven_run(), {B1200, {}});
  const RunResult result = sim.lines(orders({"atnd", "atid", "atni"}), AtcnEcho::shown);
  EXPECT_EQ(result.status, exit_completed) << sim.transcript.text();
  std::vector<int> all(20);
  for (int node = 1; node <= 20; ++node)
    all[static_cast<std::size_t>(node - 1)] = node;
  EXPECT_EQ(node_numbers(result.answers[0]), all);
  EXPECT_EQ(answer_text(result.answers[1]), "3332");
  EXPECT_EQ(answer_text(result.answers[2]), " ");
  EXPECT_TRUE(sim.transcript.text().ends_with("\n\natid\r\n3332\natni\r\n \natcn\nOK\n"))
      << sim.transcript.text();
}

} // namespace
