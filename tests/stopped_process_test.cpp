// A tool that was not running for a while: stopped (SIGSTOP or Ctrl-Z, then SIGCONT) while the
// module answered, or waiting to open a FIFO that nobody writes. The stopped run judges no time
// it did not see, and the waiting one still hears the first signal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "support/emulator.h"
#include "support/expected_transcripts.h"
#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::with_port;

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// Whether the module received `text`, looked at until a generous deadline.
bool wire_shows(const Emulator& module, const std::string& text) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (module.wire().find(text) == std::string::npos) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

struct StopCase {
  const char* name;
  std::vector<std::string> argv;
  int stopped_ms; // from just after "+++" went out
};

class StoppedAfterPlus : public testing::TestWithParam<StopCase> {};

// The module's "OK" came on time while the tool was stopped: the tool reads it late, but that
// says nothing of when it came. The run goes on, sends no second "+++" into command mode, and
// leaves the module as it found it.
TEST_P(StoppedAfterPlus, GoesOnAndLeavesCommandMode) {
  Emulator module;
  test::Running running(with_port(GetParam().argv, module.port()));
  ASSERT_TRUE(wire_shows(module, "+++"));
  running.signal(SIGSTOP);
  std::this_thread::sleep_for(std::chrono::milliseconds(GetParam().stopped_ms));
  running.signal(SIGCONT);
  const test::RunResult run = running.finish();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("atid:3332"), std::string::npos) << run.err;
  const std::string wire = module.wire();
  EXPECT_EQ(count_of(wire, "+++"), 1U) << wire;
  EXPECT_FALSE(module->in_command_mode()) << wire;
  // A question to the module goes out after the tool's guard time from "+++": a byte sooner
  // would cancel the entry.
  const std::vector<rfsim::Chunk> chunks = module.chunks();
  ASSERT_FALSE(chunks.empty());
  for (const rfsim::Chunk& chunk : chunks) {
    if (chunk.bytes.find("atct") == std::string::npos) continue;
    EXPECT_GE(Milliseconds(chunk.at - chunks.front().at).count(), test::min_guard_ms);
  }
  // The next run finds the module as it was.
  const test::RunResult next = test::run_program(with_port(GetParam().argv, module.port()));
  EXPECT_EQ(next.status, 0) << next.err;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, StoppedAfterPlus,
    testing::Values(
        // Woken past the wait for the "OK": the wait is over when the tool looks again.
        StopCase{"WaitPastItsEnd", {RFQUERY_PATH, "--wait", "{port}", "3"}, 3000},
        // Woken inside the wait, with an "OK" that a named guard time would call late.
        StopCase{"WaitWithAGuardTime",
                 {RFQUERY_PATH, "--wait", "--guard-time", "1000", "{port}", "3"},
                 1500},
        // Fixed delays look at the "OK" only to tell a silent module.
        StopCase{"FixedDelays", {RFQUERY_PATH, "--guard-time", "1000", "{port}", "3"}, 3000}),
    test::ByName());

// A FIFO with no writer: the tool waits for one, and the first signal ends that wait and the
// tool by the signal, before anything goes to the module.
struct FifoCase {
  const char* name;
  std::vector<std::string> argv; // "{fifo}" is the FIFO's path
  int signal;
};

class WaitingForAWriter : public testing::TestWithParam<FifoCase> {};

TEST_P(WaitingForAWriter, TheFirstSignalEndsTheTool) {
  const std::string fifo =
      ::testing::TempDir() + "fifo-" + std::to_string(getpid()) + "-" + GetParam().name;
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << fifo;
  Emulator module;
  std::vector<std::string> argv = with_port(GetParam().argv, module.port());
  for (std::string& arg : argv) {
    const std::size_t at = arg.find("{fifo}");
    if (at != std::string::npos) arg.replace(at, 6, fifo);
  }
  test::Running running(argv);
  // Long enough for the tool to start and wait for the writer.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_FALSE(running.ended());
  const auto signalled = Clock::now();
  running.signal(GetParam().signal);
  const test::RunResult run = running.finish();
  const double seconds = std::chrono::duration<double>(Clock::now() - signalled).count();
  EXPECT_EQ(run.signal, GetParam().signal) << "status " << run.status << ": " << run.err;
  EXPECT_LT(seconds, 5.0);
  EXPECT_EQ(module.wire(), "");
  unlink(fifo.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Files, WaitingForAWriter,
    testing::Values(
        FifoCase{"OrdersFrom", {RFSEND_PATH, "--orders-from", "{fifo}", "{port}", "3"}, SIGTERM},
        FifoCase{"Load", {RFCONFIG_PATH, "--load", "{fifo}", "{port}", "3"}, SIGINT},
        // Standard input that has a writer (itself) and never brings a byte.
        FifoCase{"OrdersFromStandardInput",
                 {"/bin/bash", "-c", "exec \"$0\" \"$@\" <> {fifo}", RFSEND_PATH, "--orders-from",
                  "-", "{port}", "3"},
                 SIGHUP}),
    test::ByName());

// The writer that comes late, and writes in two parts, is waited for and read whole.
TEST(WaitingForAWriter, ReadsWhatALateWriterWrites) {
  const std::string fifo = ::testing::TempDir() + "fifo-" + std::to_string(getpid()) + "-late";
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << fifo;
  Emulator module;
  test::Running running(
      {RFSEND_PATH, "--quiet", "--json", "--orders-from", fifo, module.port(), "3"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int writer = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "atid\n", 5), 5);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(write(writer, "atmy\n", 5), 5);
  close(writer);
  const test::RunResult run = running.finish();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "[{\"order\":\"atid\",\"reply\":\"3332\"},{\"order\":\"atmy\",\"reply\":\"0\"}]\n");
  unlink(fifo.c_str());
}

} // namespace
