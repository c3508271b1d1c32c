// The run's sequencing swept over time on the simulated clock: radio data that looks like an
// "OK" at every offset of a run, every guard time the module takes, a stop at every
// millisecond of the first 2.2 s, answers late by every amount up to the timeout, and the
// nodes of --remote all answering in every order. Each case is a whole run against rfsim's
// module, in microseconds, the same on every machine and under any load.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "api/api_mode.h"
#include "base/exit_status.h"
#include "command_mode/command_mode.h"
#include "support/read_lines.h"
#include "testkit/sim_run.h"
#include "tool/every_node.h"

namespace {

using namespace std::chrono_literals;
using test::reads;
using test::SimRun;

const std::vector<std::string> nine = {"id", "my", "bd", "sl", "sh", "ch", "ni", "ee", "pl"};
const std::vector<std::string> factory_values = {"3332", "0", "3", "4086D1E5", "13A200",
                                                 "C",    " ", "0", "4"};

std::vector<std::string> values(const RunResult& result) {
  std::vector<std::string> texts;
  for (const Answer& answer : result.answers)
    texts.push_back(answer_text(answer));
  return texts;
}

// The module as the run left it, once it has taken every byte the run wrote.
bool left_in_command_mode(SimRun& sim) {
  sim.module.output(sim.clock.now() + 100ms);
  return sim.module.in_command_mode();
}

struct Kind {
  const char* name;
  bool answers;   // the values are read back
  bool frames;    // API mode
  long length_ms; // about how long its run takes
};

RunOptions options_of(const Kind& kind) {
  RunOptions options;
  options.wait_for_answers = kind.answers;
  options.protocol = kind.frames ? &api_mode_protocol : &command_mode_protocol;
  return options;
}

rfsim::Settings module_of(const Kind& kind) {
  rfsim::Settings settings;
  settings.ap = kind.frames ? 1 : 0;
  return settings;
}

const Kind fixed_kind{"Default", false, false, 2500};
const Kind wait_kind{"Wait", true, false, 1300};
const Kind api_kind{"Api", true, true, 200};

// Where a radio "OK" ends just as the module's own is due, one guard time after "+++": command
// mode alone cannot tell the two apart, and the module's then answers the first line. Only
// answers that must fit their parameter tell (left to the answers' own checks).
bool looks_like_the_modules_ok(const Kind& kind, long offset_ms) {
  constexpr long module_guard_ms = 1000;
  return !kind.frames && offset_ms >= module_guard_ms - 10 && offset_ms <= module_guard_ms + 10;
}

// Radio data "OK" from a remote module, at every 10 ms of the run: never the module's answer
// to "+++", never an answer to a line, and the run completes with every value.
TEST(TimeSweep, ARadioOkAtEveryOffsetOfARunIsNoAnswer) {
  for (const Kind& kind : {fixed_kind, wait_kind, api_kind}) {
    for (long offset = 0; offset <= kind.length_ms; offset += 10) {
      if (looks_like_the_modules_ok(kind, offset)) continue;
      rfsim::Settings settings = module_of(kind);
      settings.remote_data = "OK\r";
      settings.remote_every = 100s; // once in the run
      SimRun sim(settings, options_of(kind), {B9600, 100s - std::chrono::milliseconds(offset)});
      const RunResult result = sim.lines(reads(nine));
      const std::string where = std::string(kind.name) + " at " + std::to_string(offset) +
                                " ms:\n" + sim.transcript.text();
      EXPECT_EQ(result.status, exit_completed) << where;
      if (kind.answers) {
        EXPECT_EQ(values(result), factory_values) << where;
      }
      EXPECT_FALSE(left_in_command_mode(sim)) << where;
    }
  }
}

// Every guard time the module takes, told with --guard-time: the module is entered, read and
// left; with fixed delays the first line waits the guard time and the margin, 2 s at least.
TEST(TimeSweep, EveryGuardTimeTheModuleTakes) {
  for (const long guard_ms : {2L, 100L, 500L, 1000L, 3300L}) {
    for (const Kind& kind : {fixed_kind, wait_kind}) {
      rfsim::Settings settings = module_of(kind);
      settings.gt_ms = static_cast<std::uint32_t>(guard_ms);
      RunOptions options = options_of(kind);
      options.module_guard_time_ms = guard_ms;
      SimRun sim(settings, options);
      const RunResult result = sim.lines(reads(nine));
      const std::string where = std::string(kind.name) + ", guard time " +
                                std::to_string(guard_ms) + " ms:\n" + sim.transcript.text();
      EXPECT_EQ(result.status, exit_completed) << where;
      EXPECT_FALSE(left_in_command_mode(sim)) << where;
      if (kind.answers) {
        EXPECT_EQ(values(result), factory_values) << where;
        // "+++" is answered a guard time after it: no line goes before that.
        EXPECT_GE(sim.written_at_ms("atid"), static_cast<double>(guard_ms)) << where;
      } else {
        EXPECT_EQ(sim.written_at_ms("atid"), static_cast<double>(std::max(2000L, guard_ms + 200)))
            << where;
      }
    }
  }
}

// A stop (what a signal does) at every millisecond of the first 2.2 s: the run sends no line
// after it, and leaves the module's command mode with one atcn, never inside the guard time.
TEST(TimeSweep, AStopAtEveryMillisecondLeavesCommandMode) {
  for (const Kind& kind : {fixed_kind, wait_kind}) {
    for (long at = 0; at <= 2200; ++at) {
      SimRun sim(module_of(kind), options_of(kind));
      sim.stop_at_ms(at);
      sim.lines(reads(nine));
      const std::string wire = sim.line->wire();
      const std::string where =
          std::string(kind.name) + ", stop at " + std::to_string(at) + " ms: " + wire;
      EXPECT_FALSE(left_in_command_mode(sim)) << where;
      const std::size_t atcn = wire.find("atcn");
      ASSERT_NE(atcn, std::string::npos) << where;
      EXPECT_EQ(wire.find("atcn", atcn + 1), std::string::npos) << where;
      // A stop after the run's own atcn stops nothing.
      if (sim.written_at_ms("atcn") < static_cast<double>(at)) continue;
      // Never inside the guard time after "+++".
      EXPECT_GE(sim.written_at_ms("atcn"), 1000.0) << where;
      // The run ends once atcn has had its time, or at the first of the fixed-delay run's looks
      // for its stop that comes after the stop.
      const double look = kind.answers ? 0.0 : std::ceil(static_cast<double>(at) / 500) * 500;
      EXPECT_LE(sim.elapsed_ms(), std::max(look, sim.written_at_ms("atcn") + 60)) << where;
      // Nothing after the stop but atcn.
      for (const rfsim::Chunk& chunk : sim.line->chunks()) {
        const double sent = sim.ms_since_start(chunk.at);
        if (sent > static_cast<double>(at)) {
          EXPECT_TRUE(chunk.bytes.starts_with("atcn")) << where;
        }
      }
    }
  }
}

// A stop at every 10 ms of a --remote all run, its discovery and the nodes' reads: the run
// ends there, and sends nothing after it.
TEST(TimeSweep, AStopAtEveryMomentOfRemoteAllEndsTheRunThere) {
  rfsim::Settings settings = module_of(api_kind);
  settings.nodes = 3;
  int stopped_runs = 0;
  for (long at = 0; at <= 3000; at += 10) {
    SimRun sim(settings, options_of(api_kind));
    sim.stop_at_ms(at);
    const RunResult result = sim.lines({discovery_line()}, AtcnEcho::hidden,
                                       for_every_node(
                                           [](const Target& target) {
                                             return reads({"my", "ni"}, target);
                                           },
                                           1));
    const std::string where = "stop at " + std::to_string(at) + " ms:\n" + sim.transcript.text();
    bool stopped = false;
    for (const Answer& answer : result.answers)
      stopped = stopped || answer.status == AnswerStatus::stopped;
    // The nodes' answers, apart from the discovery's.
    for (const Answer& answer : result.groups ? result.groups->answers : std::vector<Answer>{})
      stopped = stopped || answer.status == AnswerStatus::stopped;
    if (!stopped) continue; // the run was over by then
    ++stopped_runs;
    for (const rfsim::Chunk& chunk : sim.line->chunks())
      EXPECT_LE(sim.ms_since_start(chunk.at), static_cast<double>(at)) << where;
    EXPECT_LE(sim.elapsed_ms(), static_cast<double>(at) + 1) << where;
  }
  EXPECT_GT(stopped_runs, 250) << "the stops come during the run";
}

// Answers late by every amount up to the timeout are the answers; later ones are silence.
TEST(TimeSweep, AnswersLateByEveryAmountUpToTheTimeout) {
  const std::vector<std::string> three = {"id", "sh", "ni"};
  for (const Kind& kind : {wait_kind, api_kind}) {
    RunOptions options = options_of(kind);
    for (long late = 0; late <= options.answer_timeout_ms + 100; ++late) {
      rfsim::Settings settings = module_of(kind);
      settings.answer_delay = std::chrono::milliseconds(late);
      SimRun sim(settings, options);
      const RunResult result = sim.lines(reads(three));
      const std::string where = std::string(kind.name) + ", answers " + std::to_string(late) +
                                " ms late:\n" + sim.transcript.text();
      // The line's bytes and the answer's (a frame's some 20) take some ms at 9600 bit/s.
      if (late <= options.answer_timeout_ms - 40) {
        EXPECT_EQ(result.status, exit_completed) << where;
        EXPECT_EQ(values(result), (std::vector<std::string>{"3332", "13A200", " "})) << where;
      } else if (late >= options.answer_timeout_ms) {
        EXPECT_EQ(result.status, exit_no_answer) << where;
        EXPECT_NE(sim.transcript.text().find("No answer from the module"), std::string::npos)
            << where;
      } else {
        EXPECT_TRUE(result.status == exit_completed || result.status == exit_no_answer) << where;
      }
      EXPECT_FALSE(left_in_command_mode(sim)) << where;
    }
  }
}

// The node of each line of a --remote all transcript: the heading above it.
void expect_each_answer_under_its_node(const std::string& transcript, int nodes) {
  std::string node;
  std::size_t at = 0;
  int answered = 0;
  for (std::size_t end = transcript.find('\n'); end != std::string::npos;
       at = end + 1, end = transcript.find('\n', at)) {
    const std::string line = transcript.substr(at, end - at);
    if (line.rfind("Node 0013A20040B0000", 0) == 0) {
      node = line.substr(20, line.find(' ', 5) - 20);
    } else if (line.rfind("atmy:", 0) == 0 && line.size() > 5) {
      EXPECT_EQ(line.substr(5), node) << "under the heading of node " << node << ":\n"
                                      << transcript;
      ++answered;
    } else if (line.rfind("atni:", 0) == 0 && line.size() > 5) {
      EXPECT_EQ(line.substr(5), "NODE" + node) << transcript;
      ++answered;
    }
  }
  EXPECT_EQ(answered, 2 * nodes) << "every answer shown once:\n" << transcript;
}

// --remote all: the nodes answer in every order, and each answer goes to its own node's line,
// shown under that node's heading whatever came between.
TEST(TimeSweep, RemoteAllWithTheNodesAnsweringInEveryOrder) {
  std::vector<std::chrono::milliseconds> delays = {10ms, 45ms, 80ms, 115ms};
  do {
    rfsim::Settings settings = module_of(api_kind);
    settings.nodes = 4;
    settings.node_radio_delays = delays;
    SimRun sim(settings, options_of(api_kind));
    const RunResult result = sim.lines({discovery_line()}, AtcnEcho::hidden,
                                       for_every_node(
                                           [](const Target& target) {
                                             return reads({"my", "ni"}, target);
                                           },
                                           1));
    std::string order;
    for (const auto delay : delays)
      order += std::to_string(delay.count()) + " ";
    const std::string where = "radio delays " + order + ":\n" + sim.transcript.text();
    EXPECT_EQ(result.status, exit_completed) << where;
    ASSERT_TRUE(result.groups) << where;
    const std::vector<Answer>& answers = result.groups->answers; // the discovery's is apart
    ASSERT_EQ(answers.size(), 8U) << where;
    for (std::size_t line = 0; line < answers.size(); line += 2) {
      const std::string node = std::to_string(line / 2 + 1);
      EXPECT_EQ(answer_text(answers[line]), node) << where;
      EXPECT_EQ(answer_text(answers[line + 1]), "NODE" + node) << where;
    }
    expect_each_answer_under_its_node(sim.transcript.text(), 4);
  } while (std::next_permutation(delays.begin(), delays.end()));
}

} // namespace
