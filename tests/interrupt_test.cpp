// Ctrl-C and its kin during a run: the tools leave the module's command mode and put the line
// back before they end by the same signal (128 + its number, as a shell sees it).

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "support/emulator.h"
#include "support/expected_transcripts.h"
#include "support/line_settings.h"
#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;
using test::with_port;

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// Whether the module received `text`, looked at until a generous deadline.
bool wire_shows(const Emulator& module, const std::string& text) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    std::string wire;
    for (const rfsim::Chunk& chunk : module.get().received())
      wire += chunk.bytes;
    if (wire.find(text) != std::string::npos) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

struct SignalCase {
  const char* name;
  std::vector<std::string> argv;
  std::string sent_before; // the signal comes once the module has received this
  int signal;
  std::string never_sent;     // a line after the signal's moment
  double least_after_plus_ms; // the least time from "+++" to "atcn"
};

class Interrupted : public testing::TestWithParam<SignalCase> {};

TEST_P(Interrupted, LeavesCommandModeAndEndsWith128PlusTheSignal) {
  rfsim::Settings settings;
  settings.answer_delay = std::chrono::milliseconds(1500); // a slow module, for --wait
  Emulator module(settings);
  test::Running running(with_port(GetParam().argv, module.port()));
  ASSERT_TRUE(wire_shows(module, GetParam().sent_before));
  const auto signalled = Clock::now();
  running.signal(GetParam().signal);
  const test::RunResult run = running.finish();
  EXPECT_EQ(run.signal, GetParam().signal) << "status " << run.status << ": " << run.err;
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - signalled).count(), 2.5);
  const std::string wire = module.wire();
  // A run that follows the answers ends atcn with its CR alone; fixed delays with CR LF.
  const std::vector<std::string>& argv = GetParam().argv;
  const bool waits = std::find(argv.begin(), argv.end(), "--wait") != argv.end();
  const std::string atcn = waits ? "atcn\r" : "atcn\r\n";
  EXPECT_TRUE(wire.ends_with(atcn)) << wire;
  EXPECT_EQ(wire.find("atcn"), wire.size() - atcn.size()) << "one atcn: " << wire;
  EXPECT_EQ(wire.find(GetParam().never_sent), std::string::npos) << wire;
  EXPECT_FALSE(module->in_command_mode()) << "the next run must find the module as it was";
  // A byte inside the guard time would cancel the entry and go out over the air.
  const std::vector<rfsim::Chunk> chunks = module.chunks();
  ASSERT_GE(chunks.size(), 2U);
  EXPECT_EQ(chunks.front().bytes, "+++");
  const auto plus_to_atcn = chunks.back().at - chunks.front().at;
  EXPECT_GE(Milliseconds(plus_to_atcn).count(), GetParam().least_after_plus_ms);
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted,
                         testing::Values(SignalCase{"SigintBetweenLines",
                                                    {RFQUERY_PATH, "{port}", "3"},
                                                    "atmy\r\n",
                                                    SIGINT,
                                                    "atpl",
                                                    test::min_guard_ms},
                                         SignalCase{
                                             "SigtermInsideTheGuardTime",
                                             {RFCONFIG_PATH, "{port}", "1", "2", "3", "3", "3"},
                                             "+++",
                                             SIGTERM,
                                             "atid",
                                             test::min_guard_ms},
                                         SignalCase{"SighupWhileWaitingForAnAnswer",
                                                    {RFSEND_PATH, "--wait", "--timeout", "5000",
                                                     "{port}", "3", "atid", "atmy"},
                                                    "atid\r\n",
                                                    SIGHUP,
                                                    "atmy",
                                                    0.0}),
                         test::ByName());

TEST(Interrupted, ASecondSignalEndsTheToolAtOnce) {
  Emulator module;
  // ThreadSanitizer's runtime sleeps a second at exit unless told not to. The first entry of a
  // name wins, and the last option within it: the test's other options stay.
  const char* tsan = std::getenv("TSAN_OPTIONS");
  test::RunOptions options;
  options.env = {"TSAN_OPTIONS=" + std::string(tsan != nullptr ? tsan : "") + ":atexit_sleep_ms=0"};
  const termios found = test::settings_of(module.port());
  test::Running running({RFQUERY_PATH, module.port(), "3"}, options);
  ASSERT_TRUE(wire_shows(module, "+++"));
  running.signal(SIGINT); // the tool now waits out the guard time before atcn
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto second = Clock::now();
  running.signal(SIGINT);
  const test::RunResult run = running.finish();
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - second).count(), 0.5);
  EXPECT_EQ(module.wire(), "+++");
  EXPECT_TRUE(test::same_line(test::settings_of(module.port()), found))
      << "the line's settings go back even then";
}

// A script stops where its user pressed Ctrl-C: a shell goes on after a child that exited,
// whatever its status, and stops only after one that died of the signal.
TEST(Interrupted, CtrlCStopsTheScriptThatRunsTheTool) {
  Emulator module;
  test::RunOptions options;
  options.own_group = true;
  test::Running script({"/bin/bash", "-c", "for i in 1 2; do \"$0\" \"$@\"; done; echo went on",
                        RFQUERY_PATH, module.port(), "3"},
                       options);
  ASSERT_TRUE(wire_shows(module, "atmy\r\n"));
  script.signal_group(SIGINT);
  const test::RunResult run = script.finish();
  EXPECT_EQ(run.signal, SIGINT) << run.out << run.err;
  EXPECT_EQ(run.out, "");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(module.wire().find("+++", 1), std::string::npos) << "no second run: " << module.wire();
}

// A signal the moment the tool starts, before or while it sets the line up, still finds the
// line put back when the tool ends.
TEST(Interrupted, ASignalAtTheStartLeavesTheLineAsItWas) {
  for (const int delay_us : {0, 500, 1000, 2000, 4000}) {
    Emulator module;
    const termios found = test::settings_of(module.port());
    test::Running running({RFQUERY_PATH, module.port(), "3"});
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
    running.signal(SIGTERM);
    const test::RunResult run = running.finish();
    EXPECT_TRUE(run.signal == SIGTERM || run.status == 143) << delay_us << " us: " << run.err;
    EXPECT_TRUE(test::same_line(test::settings_of(module.port()), found)) << delay_us << " us";
  }
}

// With its transcript's reader gone, a tool still runs to its end and leaves command mode.
TEST(Interrupted, AClosedStandardErrorDoesNotEndTheRun) {
  Emulator module;
  const test::RunResult run = run_program({"/bin/bash", "-c",
                                           "\"$0\" \"$@\" 2>&1 >/dev/null | true; "
                                           "exit ${PIPESTATUS[0]}",
                                           RFQUERY_PATH, module.port(), "3"});
  EXPECT_EQ(run.status, 0);
  const std::string wire = module.wire();
  EXPECT_EQ(wire.substr(wire.size() - 6), "atcn\r\n") << wire;
  EXPECT_FALSE(module->in_command_mode());
}

} // namespace
