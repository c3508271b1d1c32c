// Whole runs in the test's own process against rfsim's module, on a simulated clock: command
// mode with fixed delays and with --wait, API mode, a discovery and --remote all. The same run
// gives the same bytes, delays and transcript every time, and a run of seconds takes
// microseconds of the machine's time.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exit_status.h"
#include "support/expected_transcripts.h"
#include "testkit/sim_run.h"
#include "tool/every_node.h"

namespace {

using test::SimRun;

std::vector<ToolLine> reads(const std::vector<std::string>& parameters, const Target& target = {}) {
  std::vector<ToolLine> lines;
  for (const std::string& parameter : parameters) {
    Request read = make_request(parameter, {}, false);
    read.target = target;
    lines.push_back({std::move(read), "at" + parameter + ":", parameter, {}});
  }
  return lines;
}

const std::vector<std::string> nine = {"id", "my", "bd", "sl", "sh", "ch", "ni", "ee", "pl"};

RunOptions fixed_delays_run() { return {}; }

RunOptions answer_driven_run() {
  RunOptions options;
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
  const RunResult result =
      sim.lines({discovery_line()}, AtcnEcho::hidden,
                for_every_node([](const Target& target) { return reads({"id", "my"}, target); }));
  EXPECT_EQ(result.status, exit_completed) << sim.transcript.text();
  ASSERT_EQ(result.answers.size(), 7U) << sim.transcript.text();
  EXPECT_EQ(answer_text(result.answers[2]), "1");
  EXPECT_EQ(answer_text(result.answers[6]), "3");
}

} // namespace
