// The run in the test's own process, against an emulated module on a pseudo-terminal: two runs
// in a row, a line lost and a stop at each step, and answers that come late or among others,
// in command mode and in API mode.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "api/api_mode.h"
#include "base/exit_status.h"
#include "command_mode/command_mode.h"
#include "line/serial_link.h"
#include "run/run_state.h"
#include "run/signals.h"
#include "support/emulator.h"
#include "support/full_pipe.h"
#include "support/read_lines.h"
#include "testkit/memory_transcript.h"
#include "tool/run.h"

namespace {

using Clock = std::chrono::steady_clock;
using test::Emulator;
using test::reads;

std::vector<std::string> values(const RunResult& result) {
  std::vector<std::string> texts;
  for (const Answer& answer : result.answers)
    texts.push_back(answer_text(answer));
  return texts;
}

// Waits, up to a generous deadline, until the module has received `text`.
bool wire_shows(const Emulator& module, const std::string& text) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    std::string wire;
    for (const rfsim::Chunk& chunk : module.get().received())
      wire += chunk.bytes;
    if (wire.find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

struct Mode {
  const char* name;
  const Protocol* protocol;
  int ap;
};

const Mode modes[] = {{"CommandMode", &command_mode_protocol, 0},
                      {"ApiMode", &api_mode_protocol, 1},
                      {"ApiEscaped", &api_escaped_protocol, 2}};

constexpr long module_guard_time_ms = 100;

rfsim::Settings module_settings(const Mode& mode) {
  rfsim::Settings settings;
  settings.ap = mode.ap;
  settings.gt_ms = module_guard_time_ms; // the tools wait their own guard time all the same
  return settings;
}

RunOptions answer_driven(const Mode& mode) {
  RunOptions options;
  options.wait_for_answers = true;
  options.protocol = mode.protocol;
  options.module_guard_time_ms = module_guard_time_ms;
  return options;
}

// The line to the module, opened as the tools open it.
struct OpenLine {
  explicit OpenLine(const Emulator& module, const Protocol& protocol) : path(module.port()) {
    link.path = path.c_str();
    link.speed = B9600;
    link.kind = protocol.binary_input ? LineKind::binary : LineKind::text;
    opened = open_serial_link(link, error);
  }
  std::string path;
  SerialLink link;
  std::string error;
  bool opened = false;
};

// One run in the test's process against `module`, its transcript kept.
struct OneRun {
  OneRun(const Emulator& module, const RunOptions& run_options)
      : options(run_options), line(module, *options.protocol),
        run(line.link, options, transcript.fd()) {}
  RunOptions options;
  OpenLine line;
  test::MemoryTranscript transcript;
  ::Run run;
};

class RunInProcess : public testing::TestWithParam<Mode> {};

TEST_P(RunInProcess, TwoRunsOneAfterTheOtherBothReadEveryValue) {
  Emulator module(module_settings(GetParam()));
  for (int round = 1; round <= 2; ++round) {
    OneRun one(module, answer_driven(GetParam()));
    ASSERT_TRUE(one.line.opened) << one.line.error;
    const RunResult result = run_lines(one.run, reads({"id", "my", "sh", "ni"}), AtcnEcho::hidden);
    EXPECT_EQ(result.status, exit_completed) << "round " << round << ": " << one.transcript.text();
    EXPECT_EQ(values(result), (std::vector<std::string>{"3332", "0", "13A200", " "}))
        << "round " << round;
    EXPECT_FALSE(module->in_command_mode()) << "round " << round;
  }
  if (GetParam().ap == 0) {
    const std::string wire = module.wire();
    // The second "+++" may come inside the module's guard time after the first run's atcn:
    // it is then tried again after a guard time of silence.
    const std::string one_run = "+++atid\r\natmy\r\natsh\r\natni\r\natcn\r";
    EXPECT_TRUE(wire.starts_with(one_run) && wire.ends_with(one_run)) << wire;
    EXPECT_EQ(wire.find("atcn", wire.find("atcn") + 1), wire.size() - 5) << "two atcn: " << wire;
  }
}

TEST_P(RunInProcess, AnAnswerLaterThanTheTimeoutIsNoAnswer) {
  rfsim::Settings settings = module_settings(GetParam());
  settings.answer_delay = std::chrono::milliseconds(600);
  Emulator module(settings);
  RunOptions options = answer_driven(GetParam());
  options.answer_timeout_ms = 300;
  OneRun one(module, options);
  ASSERT_TRUE(one.line.opened) << one.line.error;
  const RunResult result = run_lines(one.run, reads({"id", "my"}), AtcnEcho::hidden);
  EXPECT_EQ(result.status, exit_no_answer) << one.transcript.text();
  EXPECT_EQ(result.answers[0].status, AnswerStatus::no_answer);
  EXPECT_EQ(result.reached, 1U) << "a silent module gets no more lines";
  EXPECT_NE(one.transcript.text().find("No answer from the module on " + one.line.path),
            std::string::npos)
      << one.transcript.text();
}

TEST_P(RunInProcess, BytesAmongTheAnswersAreNoAnswer) {
  rfsim::Settings settings = module_settings(GetParam());
  // Line noise before each answer: a stray start byte and a length in API mode, bare bytes in
  // command mode.
  settings.reply_noise = GetParam().ap == 0 ? std::string("\x01\x02") : std::string("\x7E\x00", 2);
  Emulator module(settings);
  OneRun one(module, answer_driven(GetParam()));
  ASSERT_TRUE(one.line.opened) << one.line.error;
  const RunResult result = run_lines(one.run, reads({"id", "ch"}), AtcnEcho::hidden);
  EXPECT_EQ(values(result), (std::vector<std::string>{"3332", "C"})) << one.transcript.text();
}

// A line lost at a step: status 255 and one message, whatever the step.
TEST_P(RunInProcess, ALineLostAtEachStepIsOneMessageAndStatus255) {
  const std::vector<std::string> steps =
      GetParam().ap == 0 ? std::vector<std::string>{"+++", "atid\r\n", "atmy\r\n"}
                         : std::vector<std::string>{"ID", "MY"};
  for (const std::string& step : steps) {
    Emulator module(module_settings(GetParam()));
    OneRun one(module, answer_driven(GetParam()));
    ASSERT_TRUE(one.line.opened) << one.line.error;
    std::thread pull([&] {
      if (wire_shows(module, step)) module->hang_up();
    });
    const RunResult result = run_lines(one.run, reads({"id", "my", "sh"}), AtcnEcho::hidden);
    pull.join();
    EXPECT_EQ(result.status, exit_port_failure) << step << ": " << one.transcript.text();
    const std::string text = one.transcript.text();
    const std::size_t message = text.find("Lost the serial port " + one.line.path);
    EXPECT_NE(message, std::string::npos) << step << ": " << text;
    EXPECT_EQ(text.find("Lost the serial port", message + 1), std::string::npos) << text;
  }
}

// A stop at a step (what a signal does): no line after it, and the session is closed.
TEST_P(RunInProcess, AStopAtEachStepSendsNothingMoreAndClosesTheSession) {
  const std::vector<std::string> steps = GetParam().ap == 0
                                             ? std::vector<std::string>{"+++", "atid\r\n"}
                                             : std::vector<std::string>{"ID"};
  for (const std::string& step : steps) {
    Emulator module(module_settings(GetParam()));
    OneRun one(module, answer_driven(GetParam()));
    ASSERT_TRUE(one.line.opened) << one.line.error;
    std::thread stopper([&] {
      if (wire_shows(module, step)) wake(one.run.stop.write_end);
    });
    const RunResult result = run_lines(one.run, reads({"id", "my", "sh"}), AtcnEcho::hidden);
    stopper.join();
    const std::string wire = module.wire();
    EXPECT_EQ(wire.find(GetParam().ap == 0 ? "atsh" : "SH"), std::string::npos)
        << step << ": " << wire;
    EXPECT_EQ(result.answers[2].status, AnswerStatus::stopped) << step;
    if (GetParam().ap == 0) {
      EXPECT_TRUE(wire.ends_with("atcn\r")) << step << ": " << wire;
      EXPECT_FALSE(module->in_command_mode()) << step;
    }
  }
}

// What a tool asks after the first answers goes in the same session, once.
TEST_P(RunInProcess, AFollowUpAsksMoreInTheSameSession) {
  Emulator module(module_settings(GetParam()));
  OneRun one(module, answer_driven(GetParam()));
  ASSERT_TRUE(one.line.opened) << one.line.error;
  int asked = 0;
  const RunResult result =
      run_lines(one.run, reads({"id"}), AtcnEcho::hidden, [&](const std::vector<Answer>& answers) {
        ++asked;
        return asked == 1 && answer_text(answers[0]) == "3332" ? reads({"my", "ch"})
                                                               : std::vector<ToolLine>{};
      });
  EXPECT_EQ(result.status, exit_completed) << one.transcript.text();
  EXPECT_EQ(values(result), (std::vector<std::string>{"3332", "0", "C"}));
  ASSERT_EQ(result.lines.size(), 3U);
  EXPECT_EQ(result.lines[2].key, "ch");
  EXPECT_EQ(asked, 2);
  if (GetParam().ap == 0) {
    EXPECT_EQ(module.wire().find("+++", 1), std::string::npos) << "one session";
  }
}

// A transcript that takes nothing at all: every step goes on as if it took everything, in
// each mode, and the run ends.
TEST_P(RunInProcess, ATranscriptThatTakesNothingStallsNoStep) {
  Emulator module(module_settings(GetParam()));
  test::FullPipe err;
  ASSERT_TRUE(err.full());
  const RunOptions options = answer_driven(GetParam());
  OpenLine line(module, *options.protocol);
  ASSERT_TRUE(line.opened) << line.error;
  ::Run run(line.link, options, err.write_end());
  const RunResult result = run_lines(run, reads({"id", "my", "sh", "ni"}), AtcnEcho::hidden);
  EXPECT_EQ(result.status, exit_completed);
  EXPECT_EQ(values(result), (std::vector<std::string>{"3332", "0", "13A200", " "}));
  EXPECT_FALSE(module->in_command_mode());
}

INSTANTIATE_TEST_SUITE_P(Modes, RunInProcess, testing::ValuesIn(modes),
                         [](const testing::TestParamInfo<Mode>& mode) { return mode.param.name; });

} // namespace
