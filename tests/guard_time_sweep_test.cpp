// The guard time across runs, swept on the simulated clock: a run right after another by every
// amount from 0 to 2 s, for every guard time a module takes, and radio data that looks like
// the module's answers at every offset of such a run. The first run's record is handed to the
// second as the line's record would be. A "+++" that came within the module's guard time of
// the run before would be data to it, and radio data would pass for its answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/api_mode.h"
#include "base/exit_status.h"
#include "command_mode/command_mode.h"
#include "command_mode/guard_time.h"
#include "testkit/sim_run.h"

namespace {

using namespace std::chrono_literals;
using test::SimRun;
using test::SimWorld;

std::vector<ToolLine> reads(const std::vector<std::string>& parameters) {
  std::vector<ToolLine> lines;
  for (const std::string& parameter : parameters)
    lines.push_back({make_request(parameter), "at" + parameter + ":", parameter, {}});
  return lines;
}

const std::vector<std::string> three = {"id", "sh", "ni"};
const std::vector<std::string> three_values = {"3332", "13A200", " "};

std::vector<std::string> values(const RunResult& result) {
  std::vector<std::string> texts;
  for (const Answer& answer : result.answers)
    texts.push_back(answer_text(answer));
  return texts;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// What the module sent over the air so far, run together.
std::string over_the_air(rfsim::Module& module) {
  std::string bytes;
  for (const rfsim::Packet& packet : module.take_transmitted())
    bytes += packet.bytes;
  return bytes;
}

// The record the first run leaves, as the second reads it back (this user's own).
RecalledLine record_of(const SimRun& run) { return {true, true, line_memory_of(*run.run, 0)}; }

struct Kind {
  const char* name;
  bool answers;
};

const Kind fixed_kind{"Default", false};
const Kind wait_kind{"Wait", true};

RunOptions options_of(const Kind& kind) {
  RunOptions options;
  options.wait_for_answers = kind.answers;
  options.protocol = &command_mode_protocol;
  return options;
}

// The longest guard time a module takes is longer than the tools' wait for an "OK" they know
// nothing of: the first run is told it, and the second takes it from the record.
RunOptions first_run_options(const Kind& kind, long guard_ms) {
  RunOptions options = options_of(kind);
  if (guard_ms > 2000) {
    options.module_guard_time_ms = guard_ms;
    options.guard_time_given = true;
  }
  return options;
}

// Two runs, the second `spacing_ms` after the first one's end; both complete, the second
// sends one "+++", and nothing of either goes over the air.
void expect_two_runs(const Kind& kind, long guard_ms, long spacing_ms,
                     const rfsim::Settings& extra = {},
                     std::chrono::milliseconds powered_for = 5s) {
  rfsim::Settings settings = extra;
  settings.gt_ms = static_cast<std::uint32_t>(guard_ms);
  SimWorld world(settings, powered_for);
  const RunOptions first_options = first_run_options(kind, guard_ms);
  SimRun first(world, first_options);
  const RunResult before = first.lines(reads(three));
  const std::string where = std::string(kind.name) + ", guard time " + std::to_string(guard_ms) +
                            " ms, " + std::to_string(spacing_ms) + " ms apart:\n";
  ASSERT_EQ(before.status, exit_completed) << where << first.transcript.text();
  world.clock.advance_to(world.clock.now() + std::chrono::milliseconds(spacing_ms));
  const RunOptions second_options = options_of(kind);
  SimRun second(world, second_options);
  take_line_memory(*second.run, record_of(first));
  const RunResult after = second.lines(reads(three));
  const std::string shown = where + second.transcript.text() + "\nwire: " + second.line->wire();
  EXPECT_EQ(after.status, exit_completed) << shown;
  if (kind.answers) {
    EXPECT_EQ(values(after), three_values) << shown;
  }
  EXPECT_EQ(count_of(second.line->wire(), "+++"), 1U) << shown;
  world.module.output(world.clock.now() + 100ms);
  EXPECT_FALSE(world.module.in_command_mode()) << shown;
  const std::string air = over_the_air(world.module);
  EXPECT_EQ(air.find("at"), std::string::npos) << shown << "\nover the air: " << air;
  EXPECT_EQ(air.find("+++"), std::string::npos) << shown << "\nover the air: " << air;
}

TEST(GuardTimeSweep, RunsSpacedByEveryAmountEachEnterCommandMode) {
  for (const long guard_ms : {2L, 100L, 500L, 1000L, 3300L}) {
    for (const Kind& kind : {fixed_kind, wait_kind}) {
      for (long spacing = 0; spacing <= 2000; spacing += 5) {
        expect_two_runs(kind, guard_ms, spacing);
        if (testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// How long the first of two runs takes: the simulated clock is the same every time.
std::chrono::milliseconds first_run_length(const Kind& kind, long guard_ms) {
  rfsim::Settings settings;
  settings.gt_ms = static_cast<std::uint32_t>(guard_ms);
  SimWorld world(settings, 5s);
  SimRun first(world, first_run_options(kind, guard_ms));
  first.lines(reads(three));
  return std::chrono::ceil<std::chrono::milliseconds>(world.clock.now() - test::sim_start);
}

// Radio data at every 10 ms of a run right after another, for every guard time: never the
// module's answer to "+++", never a value. Where it comes as the module's own "OK" does, the module
// is in command mode all the same: its answers are the values.
TEST(GuardTimeSweep, RadioDataAtEveryOffsetIsNoAnswer) {
  constexpr auto once = 100s; // the module's radio traffic: once in the second run
  for (const std::string data : {"OK\r", "\rOK\r", "ERROR\r", "3332\r"}) {
    for (const long guard_ms : {2L, 100L, 500L, 1000L, 3300L}) {
      for (const Kind& kind : {fixed_kind, wait_kind}) {
        // The second run takes as long as the first: every offset of it, and a little after.
        const std::chrono::milliseconds first = first_run_length(kind, guard_ms);
        for (long offset = 0; offset <= first.count() + 200; offset += 10) {
          rfsim::Settings settings;
          settings.remote_data = data;
          settings.remote_every = once;
          // Powered up so that its data comes `offset` after the second run starts.
          expect_two_runs(kind, guard_ms, 0, settings,
                          once - first - std::chrono::milliseconds(offset));
          if (testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

} // namespace
