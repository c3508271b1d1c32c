// A network of a hundred nodes and more on the simulated clock, against rfsim's module with its
// limits: the 202-byte receive buffer without CTS, the shared channel, a noisy one. What the
// tools keep in flight, what they try again, and what more discoveries find.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "api/api_mode.h"
#include "base/exit_status.h"
#include "catalog/order.h"
#include "support/module_frames.h"
#include "support/read_lines.h"
#include "testkit/sim_run.h"
#include "tool/every_node.h"

namespace {

using test::SimRun;

using test::reads;

const std::vector<std::string> nine = {"id", "my", "bd", "sl", "sh", "ch", "ni", "ee", "pl"};

RunOptions api_run() {
  RunOptions options;
  options.wait_for_answers = true;
  options.protocol = &api_mode_protocol;
  return options;
}

rfsim::Settings network(int nodes) {
  rfsim::Settings settings;
  settings.ap = 1;
  settings.bd = 7;
  settings.nodes = nodes;
  return settings;
}

const test::SimSetup at_115200{B115200, {}};

FollowUp nine_reads(int rediscoveries = 0) {
  return for_every_node([](const Target& target) { return reads(nine, target); }, rediscoveries);
}

std::size_t answered(const RunResult& result) {
  if (!result.groups) return 0;
  return static_cast<std::size_t>(
      std::count_if(result.groups->answers.begin(), result.groups->answers.end(), answered_ok));
}

std::size_t nodes_found(const RunResult& result) {
  return result.groups ? result.groups->targets.size() : 0;
}

// Without CTS the module drops what overflows its receive buffer: the tools keep what they
// have written and not yet seen answered under its threshold. Asked to trust a CTS that the
// line does not have (--flow rtscts on a line without it), the same run loses frames: the
// window is what keeps them.
TEST(NetworkOnTheSimulatedClock, NothingOverflowsTheModulesReceiveBufferWithCtsOff) {
  for (const LineFlow flow : {LineFlow::none, LineFlow::rtscts}) {
    SimRun sim(network(120), api_run(), at_115200);
    sim.link.flow = flow;
    const RunResult result = sim.lines({discovery_line()}, AtcnEcho::hidden, nine_reads());
    const rfsim::Usage usage = sim.module.usage();
    if (flow == LineFlow::none) {
      EXPECT_EQ(result.status, exit_completed);
      EXPECT_EQ(usage.losses, 0U);
      EXPECT_EQ(answered(result), 120U * 9U);
    } else {
      EXPECT_GT(usage.losses, 0U) << "32 frames at once overflow 202 bytes";
    }
  }
}

// Behind a CTS that the host obeys the window is a count of frames. Too many queue in the
// module, whose radio sends its own before the nodes' answers get the channel: the last
// answers came after their timeout.
TEST(NetworkOnTheSimulatedClock, BehindACtsTheHostObeysEveryNodeAnswersInTime) {
  rfsim::Settings settings = network(250);
  settings.receive_buffer = 0;
  SimRun sim(settings, api_run(), at_115200);
  sim.link.flow = LineFlow::rtscts;
  const RunResult result = sim.lines({discovery_line()}, AtcnEcho::hidden, nine_reads());
  EXPECT_EQ(result.status, exit_completed);
  EXPECT_EQ(answered(result), 250U * 9U);
  EXPECT_EQ(sim.module.usage().losses, 0U);
}

std::size_t remote_requests(const std::string& wire) {
  std::size_t count = 0;
  for (const std::string& frame : test::frames_in(wire, false))
    count += !frame.empty() && frame[0] == '\x17' ? 1U : 0U;
  return count;
}

// The module's radio sends what the host wrote in order: once a request is answered over the
// air, those written before it have left the module's buffer, answered or not. Eight slow
// nodes' first requests hold none of it while the other twelve are read.
TEST(NetworkOnTheSimulatedClock, SlowNodesHoldNoRoomOnceALaterRequestIsAnswered) {
  rfsim::Settings settings = network(20);
  settings.node_radio_delays = std::vector<std::chrono::milliseconds>(8, std::chrono::seconds(1));
  SimRun sim(settings, api_run(), at_115200);
  const RunResult result = sim.lines({discovery_line()}, AtcnEcho::hidden, nine_reads());
  EXPECT_EQ(result.status, exit_completed);
  EXPECT_EQ(answered(result), 20U * 9U);
  std::optional<rfsim::Time> first;
  std::size_t within = 0; // requests written before the slow nodes' first answers come
  for (const rfsim::Chunk& chunk : sim.line->chunks()) {
    const std::size_t requests = remote_requests(chunk.bytes);
    if (requests == 0) continue;
    if (!first) first = chunk.at;
    if (chunk.at < *first + std::chrono::milliseconds(900)) within += requests;
  }
  // Held, the eight would leave room for one request at a time: some thirty in that second.
  EXPECT_GT(within, 12U * 9U - 10U);
}

// On a loaded machine the module's side may go unscheduled in the middle of a frame: a pause
// of 200 ms is no frame cut short, and every answer still counts.
TEST(NetworkOnTheSimulatedClock, PausesOfTheModulesSideInTheMiddleOfFramesLoseNoAnswer) {
  SimRun sim(network(100), api_run(), at_115200);
  for (int pause = 0; pause < 10; ++pause)
    sim.line->stall(sim.started + std::chrono::milliseconds(2600 + 401 * pause),
                    std::chrono::milliseconds(200));
  const RunResult result = sim.lines({discovery_line()}, AtcnEcho::hidden, nine_reads());
  EXPECT_EQ(result.status, exit_completed) << sim.transcript.text().substr(0, 3000);
  EXPECT_EQ(answered(result), 100U * 9U);
  EXPECT_EQ(sim.transcript.text().find("(passed over"), std::string::npos);
}

// A noisy channel: a discovery misses nodes, and more discoveries find them; the MAC's own
// retries are not always enough, and a request the radio failed goes out again. An answer lost
// on its way back is no answer (the module cannot tell).
TEST(NetworkOnTheSimulatedClock,
     OnANoisyChannelMoreDiscoveriesFindNodesOneMissedAndFailuresGoOutAgain) {
  rfsim::Settings noisy = network(100);
  noisy.radio_loss_percent = 40;
  noisy.seed = 7;
  SimRun once(noisy, api_run(), at_115200);
  const RunResult first = once.lines({discovery_line()}, AtcnEcho::hidden, nine_reads());
  EXPECT_LT(nodes_found(first), 100U) << "one discovery on this channel misses some";
  SimRun again(noisy, api_run(), at_115200);
  const RunResult all = again.lines({discovery_line()}, AtcnEcho::hidden, nine_reads(9));
  // They stop at one that finds no node the others missed: on this channel that can leave a
  // few out.
  ASSERT_GT(nodes_found(all), nodes_found(first));
  ASSERT_GE(nodes_found(all), 95U) << again.transcript.text().substr(0, 2000);
  std::size_t failed = 0;
  for (const Answer& answer : all.groups->answers) {
    EXPECT_TRUE(answered_ok(answer) || answer.status == AnswerStatus::no_answer ||
                answer.status == AnswerStatus::transmission_failed);
    failed += answer.status == AnswerStatus::transmission_failed ? 1U : 0U;
  }
  const std::size_t reads = nodes_found(all) * 9;
  EXPECT_GT(answered(all), reads * 8 / 9);
  // Every request went out once, and those the radio failed more often.
  EXPECT_GT(remote_requests(again.line->wire()), reads - failed);
  EXPECT_EQ(all.status, answered(all) == reads ? exit_completed : exit_no_answer);
}

} // namespace
