// A run whose clock jumps, on the simulated clock: the process was not run for a while (a stop,
// a machine that did not schedule it), and the module went on meanwhile. The run judges no
// time it did not see: it asks the module, and never sends "+++" into command mode.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base/exit_status.h"
#include "command_mode/command_mode.h"
#include "support/param_name.h"
#include "support/read_lines.h"
#include "testkit/sim_run.h"

namespace {

using std::chrono::milliseconds;
using test::reads;
using test::SimRun;

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

RunOptions run_options(bool wait, bool guard_time_given) {
  RunOptions options{.protocol = &command_mode_protocol, .target = {}};
  options.wait_for_answers = wait;
  options.guard_time_given = guard_time_given;
  return options;
}

// The run is not run from `from_ms` after its start for `span`.
void jump(SimRun& sim, long from_ms, milliseconds span) {
  sim.line->at(sim.started + milliseconds(from_ms),
               [&sim, span] { sim.clock.advance_to(sim.clock.now() + span); });
}

struct JumpCase {
  const char* name;
  bool wait;
  bool guard_time_given;
  bool probed; // the run asks the module whether it is in command mode
};

class AJumpAfterPlus : public testing::TestWithParam<JumpCase> {};

// The module's "OK" came at its guard time, while the run was not running.
TEST_P(AJumpAfterPlus, TheRunGoesOnAndLeavesCommandMode) {
  SimRun sim({}, run_options(GetParam().wait, GetParam().guard_time_given));
  jump(sim, 100, milliseconds(4000));
  const RunResult result = sim.lines(reads({"id", "my"}));
  EXPECT_EQ(result.status, exit_completed) << sim.transcript.text();
  EXPECT_EQ(answer_text(result.answers[0]), GetParam().wait ? "3332" : "");
  const std::string wire = sim.line->wire();
  EXPECT_EQ(count_of(wire, "+++"), 1U) << wire;
  EXPECT_EQ(count_of(wire, "atct\r\n"), GetParam().probed ? 1U : 0U) << wire;
  EXPECT_FALSE(sim.module.in_command_mode());
}

INSTANTIATE_TEST_SUITE_P(Runs, AJumpAfterPlus,
                         testing::Values(JumpCase{"Wait", true, false, true},
                                         JumpCase{"WaitWithAGuardTime", true, true, true},
                                         JumpCase{"FixedDelays", false, false, false},
                                         JumpCase{"FixedDelaysWithAGuardTime", false, true, false}),
                         test::ByName());

// The module took the first "+++" for data (a byte came right before it). The probe gets no
// answer, so the module is in data mode, and the second "+++" is safe.
TEST(AJumpAfterPlus, AModuleThatDidNotTakePlusGetsItAgain) {
  SimRun sim({}, run_options(true, false));
  sim.module.receive("x", sim.clock.now(), 9600);
  jump(sim, 100, milliseconds(4000));
  const RunResult result = sim.lines(reads({"id"}));
  EXPECT_EQ(result.status, exit_completed) << sim.transcript.text();
  EXPECT_EQ(answer_text(result.answers[0]), "3332");
  const std::string wire = sim.line->wire();
  EXPECT_EQ(wire.find("atct\r\n"), 3U) << wire;
  EXPECT_EQ(count_of(wire, "+++"), 2U) << wire;
  EXPECT_FALSE(sim.module.in_command_mode());
}

// A wake-up a little late is no jump: the run goes on as ever, without the probe.
TEST(AJumpAfterPlus, ALateWakeUpIsNoJump) {
  SimRun sim({}, run_options(true, false));
  jump(sim, 100, milliseconds(500));
  const RunResult result = sim.lines(reads({"id"}));
  EXPECT_EQ(result.status, exit_completed) << sim.transcript.text();
  EXPECT_EQ(sim.line->wire().find("atct"), std::string::npos) << sim.line->wire();
}

} // namespace
