// A standard error that takes nothing, for ever or for a while (a pipe nobody reads, a terminal
// stopped with Ctrl-S): the run goes on as if it took everything, and a signal still ends it
// with atcn.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "support/emulator.h"
#include "support/expected_transcripts.h"
#include "support/full_pipe.h"
#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

using namespace std::chrono_literals;
using test::Emulator;
using test::FullPipe;
using Clock = std::chrono::steady_clock;

const std::string factory_json =
    "{\"id\":\"3332\",\"my\":\"0\",\"bd\":\"3\",\"sl\":\"4086D1E5\",\"sh\":\"13A200\","
    "\"ch\":\"C\",\"ni\":\" \",\"ee\":\"0\",\"pl\":\"4\"}\n";

// Whether the module received `text`, looked at until `within` has passed.
bool wire_shows(const Emulator& module, const std::string& text,
                std::chrono::seconds within = 10s) {
  const auto deadline = Clock::now() + within;
  while (Clock::now() < deadline) {
    if (module.wire().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

rfsim::Settings with_traffic() {
  rfsim::Settings settings;
  settings.remote_data = "hello\r";
  settings.remote_every = 20ms;
  return settings;
}

test::RunOptions with_err(const FullPipe& err) {
  test::RunOptions options;
  options.err_fd = err.write_end();
  return options;
}

// A tool started with a full pipe for its standard error, the pipe's only writer from then on.
struct OnFullPipe {
  explicit OnFullPipe(const std::vector<std::string>& argv) : running(argv, with_err(err)) {
    err.close_write_end();
  }
  FullPipe err;
  test::Running running;
};

struct NobodyReadsCase {
  const char* name;
  std::vector<std::string> argv;
  std::string json;
};

class NobodyReadsTheTranscript : public testing::TestWithParam<NobodyReadsCase> {};

// The run takes its usual few seconds, and the bounded wait for the transcript at the end one
// more at most: the bound here is loose, for a loaded machine.
TEST_P(NobodyReadsTheTranscript, TheRunEndsOnItsOwnWithEveryValue) {
  Emulator module(with_traffic());
  OnFullPipe tool(test::with_port(GetParam().argv, module.port()));
  ASSERT_TRUE(tool.err.full());
  const test::RunResult run = tool.running.finish();
  EXPECT_FALSE(run.timed_out) << "still running after " << run.seconds << " s";
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, GetParam().json);
  EXPECT_LT(run.seconds, 12.0);
  // Answer-driven runs end atcn with its CR alone.
  EXPECT_TRUE(module.wire().ends_with("atcn\r")) << module.wire();
  EXPECT_FALSE(module->in_command_mode());
}

INSTANTIATE_TEST_SUITE_P(
    Tools, NobodyReadsTheTranscript,
    testing::Values(
        NobodyReadsCase{"Rfquery", {RFQUERY_PATH, "--json", "{port}", "3"}, factory_json},
        NobodyReadsCase{
            "RfqueryWait", {RFQUERY_PATH, "--wait", "--json", "{port}", "3"}, factory_json},
        NobodyReadsCase{"RfsendWait",
                        {RFSEND_PATH, "--wait", "--json", "{port}", "3", "atid"},
                        "[{\"order\":\"atid\",\"reply\":\"3332\"}]\n"}),
    test::ByName());

// Ctrl-C while the transcript takes nothing: atcn, the line put back, and the end by the signal.
TEST(NobodyReadsTheTranscript, ASignalStillLeavesCommandMode) {
  Emulator module(with_traffic());
  OnFullPipe tool({RFQUERY_PATH, module.port(), "3"});
  ASSERT_TRUE(tool.err.full());
  ASSERT_TRUE(wire_shows(module, "atmy\r\n")) << module.wire();
  const auto signalled = Clock::now();
  tool.running.signal(SIGINT);
  const test::RunResult run = tool.running.finish();
  EXPECT_EQ(run.signal, SIGINT) << "status " << run.status;
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - signalled).count(), 6.0);
  const std::string wire = module.wire();
  EXPECT_TRUE(wire.ends_with("atcn\r\n")) << wire;
  EXPECT_EQ(wire.find("atpl"), std::string::npos) << wire;
  EXPECT_FALSE(module->in_command_mode());
}

struct StoppedCase {
  const char* name;
  std::vector<std::string> argv;
};

class StoppedTerminal : public testing::TestWithParam<StoppedCase> {};

// A terminal that takes nothing from the start until the tool has sent its last line, or for
// longer than the module stays in command mode without a line: the run goes on meanwhile,
// and once the terminal takes again it gets the whole transcript, in order.
TEST_P(StoppedTerminal, EveryValueIsRightAndTheTranscriptComesWhole) {
  rfsim::Settings settings;
  settings.ct = 20; // 2 s of command mode after the last command
  Emulator module(settings);
  OnFullPipe tool(test::with_port(GetParam().argv, module.port()));
  ASSERT_TRUE(tool.err.full());
  std::string transcript;
  std::thread terminal([&] {
    wire_shows(module, "atpl\r\n", 5s);
    transcript = tool.err.read_to_end();
  });
  const test::RunResult run = tool.running.finish();
  terminal.join();
  EXPECT_EQ(run.status, 0) << transcript;
  EXPECT_EQ(run.out, factory_json);
  EXPECT_EQ(transcript.find("No answer"), std::string::npos) << transcript;
  EXPECT_TRUE(test::paced_transcript_is(transcript, test::factory_transcript));
}

INSTANTIATE_TEST_SUITE_P(
    Tools, StoppedTerminal,
    testing::Values(StoppedCase{"Rfquery", {RFQUERY_PATH, "--json", "{port}", "3"}},
                    StoppedCase{"RfqueryWait", {RFQUERY_PATH, "--wait", "--json", "{port}", "3"}}),
    test::ByName());

} // namespace

namespace {

// The tool's own lines after the run (what a profile left out) wait for a standard error that
// takes nothing no longer than the transcript does.
TEST(NobodyReadsTheTranscript, AProfileSaveEndsAndItsFileIsWritten) {
  rfsim::Settings settings;
  settings.error_command = "NI";
  Emulator module(settings);
  // A name of this run's own: a file that another user's run left under a fixed name would
  // stay in the way.
  const std::string profile =
      testing::TempDir() + "unread-stderr-profile-" + std::to_string(getpid()) + ".json";
  std::remove(profile.c_str());
  OnFullPipe tool({RFQUERY_PATH, "--save", profile, module.port(), "3"});
  ASSERT_TRUE(tool.err.full());
  const test::RunResult run = tool.running.finish();
  EXPECT_FALSE(run.timed_out) << "still running after " << run.seconds << " s";
  EXPECT_EQ(run.status, 3) << "ni is left out";
  EXPECT_LT(run.seconds, 12.0);
  FILE* file = std::fopen(profile.c_str(), "r");
  EXPECT_NE(file, nullptr) << "the profile is written";
  if (file != nullptr) std::fclose(file);
  std::remove(profile.c_str());
  // A save that fails says so and ends as soon.
  OnFullPipe failing({RFQUERY_PATH, "--save", "/nonexistent-rftools/p.json", module.port(), "3"});
  const test::RunResult failed = failing.running.finish();
  EXPECT_FALSE(failed.timed_out) << "still running after " << failed.seconds << " s";
  EXPECT_EQ(failed.status, 255);
  EXPECT_LT(failed.seconds, 12.0);
}

} // namespace
