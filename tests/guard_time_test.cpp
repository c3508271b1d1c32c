// The guard time across runs and the module's own guard time, end to end. The module takes
// "+++" only after a guard time of silence from the host and answers "OK" one guard time
// after it; in between, radio data from other modules shares the line. A run right after
// another must wait out the rest of that time, an "OK" that is radio data must not open a
// session, and what answers a read must be a value of it.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/emulator.h"
#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

using namespace std::chrono_literals;
using test::Emulator;
using test::run_program;

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// What went over the air, run together: none of it may be the tools' lines.
std::string over_the_air(const Emulator& module) {
  std::string bytes;
  for (const rfsim::Packet& packet : module.get().transmitted())
    bytes += packet.bytes;
  return bytes;
}

// A directory of the test's own for the line's records, shared by the runs of one test.
class LineRecords {
public:
  explicit LineRecords(const std::string& name)
      : path_(testing::TempDir() + "rftools-records-" + std::to_string(getpid()) + name) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~LineRecords() { std::filesystem::remove_all(path_); }
  LineRecords(const LineRecords&) = delete;
  LineRecords& operator=(const LineRecords&) = delete;

  test::RunOptions options() const {
    test::RunOptions options;
    options.env = {"RFTOOLS_LOCK_DIR=" + path_.string()};
    return options;
  }

private:
  std::filesystem::path path_;
};

rfsim::Settings with_radio(const std::string& data, std::chrono::milliseconds every) {
  rfsim::Settings settings;
  settings.remote_data = data;
  settings.remote_every = every;
  return settings;
}

struct FollowingCase {
  const char* name;
  std::vector<std::string> argv;
  std::string out;
};

class RunRightAfterAnother : public testing::TestWithParam<FollowingCase> {};

// The second run starts within the module's guard time of the first one's atcn; radio "OK"s
// come every 50 ms outside command mode. Its "+++" must wait out the rest of that time, or it
// is data to the module and a radio "OK" a moment later passes for the module's answers.
TEST_P(RunRightAfterAnother, BesideRadioOkGetsTheModulesOwnAnswers) {
  Emulator module(with_radio("OK\r", 50ms));
  const LineRecords records(GetParam().name);
  // A module takes "+++" only a guard time after it came up.
  std::this_thread::sleep_for(1100ms);
  const test::RunResult first =
      run_program({RFQUERY_PATH, "--wait", "--param", "ni", module.port(), "3"}, records.options());
  ASSERT_EQ(first.status, 0) << first.err;
  const test::RunResult second =
      run_program(test::with_port(GetParam().argv, module.port()), records.options());
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, GetParam().out) << second.err;
  EXPECT_EQ(over_the_air(module).find("at"), std::string::npos) << over_the_air(module);
  EXPECT_EQ(count_of(second.err, "+++"), 1U) << second.err;
}

INSTANTIATE_TEST_SUITE_P(
    Tools, RunRightAfterAnother,
    testing::Values(
        FollowingCase{"Rfquery",
                      {RFQUERY_PATH, "--json", "--param", "ni,id", "{port}", "3"},
                      "{\"ni\":\" \",\"id\":\"3332\"}\n"},
        FollowingCase{"Rfsend",
                      {RFSEND_PATH, "--json", "{port}", "3", "atnixyz", "atni"},
                      "[{\"order\":\"atnixyz\",\"reply\":\"OK\"},"
                      "{\"order\":\"atni\",\"reply\":\"xyz\"}]\n"},
        FollowingCase{"Rfconfig",
                      {RFCONFIG_PATH, "--json", "--write", "{port}", "1234", "1", "2", "3", "3"},
                      "{\"id\":\"1234\",\"my\":\"1\",\"dl\":\"2\",\"bd\":\"3\",\"wr\":\"OK\"}\n"}),
    test::ByName());

// Chained --wait runs (an Ansible play): each sends "+++" once, and none of them goes over
// the air. Without the line's memory every second run's first "+++" did.
TEST(WaitRunsBackToBack, EachSendPlusOnce) {
  Emulator module;
  const LineRecords records("chained");
  for (int run_number = 0; run_number < 3; ++run_number) {
    const test::RunResult run =
        run_program({RFQUERY_PATH, "--wait", module.port(), "3"}, records.options());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(count_of(run.err, "+++"), 1U) << run.err;
  }
  EXPECT_EQ(count_of(module.wire(), "+++"), 3U) << module.wire();
  EXPECT_EQ(over_the_air(module), "");
}

// Fixed delays keep their bytes and their timing, but a "+++" that would come within the
// module's guard time of the run before waits out the rest of it: it would be data otherwise.
TEST(FixedDelayRunsBackToBack, EachEnterCommandMode) {
  Emulator module;
  const LineRecords records("fixed");
  for (int run_number = 0; run_number < 2; ++run_number) {
    const test::RunResult run =
        run_program({RFSEND_PATH, module.port(), "3", "atid"}, records.options());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("+++\nOK\n"), std::string::npos) << run.err;
  }
  EXPECT_EQ(module.wire(), "+++atid\r\natcn\r\n+++atid\r\natcn\r\n");
  // Only the line feed after each atcn's CR, which the fixed-delay run keeps.
  EXPECT_EQ(over_the_air(module), "\n\n");
}

// A module whose guard time is shorter than the usual second answers "+++" sooner; with
// nothing else on the line before it, that "OK" is its answer.
struct ShortGuardCase {
  const char* name;
  std::uint32_t gt_ms;
};

class ShorterGuardTime : public testing::TestWithParam<ShortGuardCase> {};

TEST_P(ShorterGuardTime, IsNoSilenceWithFixedDelays) {
  rfsim::Settings settings;
  settings.gt_ms = GetParam().gt_ms;
  Emulator module(settings);
  const LineRecords records(std::string("fixed") + GetParam().name);
  const test::RunResult run = run_program({RFQUERY_PATH, module.port(), "3"}, records.options());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("No answer"), std::string::npos) << run.err;
  // Fixed delays wait for no answer: on a busy machine one may show after a later label.
  EXPECT_NE(run.err.find("3332\n"), std::string::npos) << run.err;
}

TEST_P(ShorterGuardTime, AnswersTruthfullyRunAfterRun) {
  rfsim::Settings settings;
  settings.gt_ms = GetParam().gt_ms;
  Emulator module(settings);
  const LineRecords records(std::string("wait") + GetParam().name);
  for (int run_number = 0; run_number < 2; ++run_number) {
    const test::RunResult run = run_program(
        {RFQUERY_PATH, "--json", "--param", "id,ni", module.port(), "3"}, records.options());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "{\"id\":\"3332\",\"ni\":\" \"}\n") << run.err;
    EXPECT_EQ(count_of(run.err, "+++"), 1U) << run.err;
  }
  EXPECT_FALSE(module->in_command_mode()) << "left with atcn like any other";
}

INSTANTIATE_TEST_SUITE_P(GuardTimes, ShorterGuardTime,
                         testing::Values(ShortGuardCase{"Gt2", 2}, ShortGuardCase{"Gt100", 100},
                                         ShortGuardCase{"Gt500", 500}),
                         test::ByName());

// The user names a guard time longer than the module's: its "OK" comes too soon to count,
// and the hint says what that means.
TEST(GuardTimeHint, AModuleThatAnsweredTooSoonMayHaveAShorterOne) {
  rfsim::Settings settings;
  settings.gt_ms = 300;
  Emulator module(settings);
  const LineRecords records("hint");
  const test::RunResult run =
      run_program({RFSEND_PATH, "--wait", "--guard-time", "1000", module.port(), "3", "atid"},
                  records.options());
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_NE(run.err.find("sooner than its guard time of 1000 ms: the module's guard time may be "
                         "shorter (--guard-time)\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("another speed"), std::string::npos) << run.err;
}

// Another program wrote to the line right before the run, so the module never took "+++",
// and radio "OK"s came instead of its answers: none of them is a value of a read.
TEST(AnswersThatFit, RadioOkIsNoValue) {
  Emulator module(with_radio("OK\r", 50ms));
  const LineRecords records("fit");
  const int port = open(module.port().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(port, 0);
  ASSERT_EQ(write(port, "x", 1), 1);
  close(port);
  const test::RunResult run = run_program(
      {RFQUERY_PATH, "--json", "--param", "ni,id", module.port(), "3"}, records.options());
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_EQ(run.out, "{\"ni\":null,\"id\":null}\n") << run.err;
  EXPECT_NE(run.err.find("The answer to atni is no value of NI: \"OK\"\n"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("The answer to atid is no value of ID: \"OK\"\n"), std::string::npos)
      << run.err;
}

// rfsend keeps its closing delays whatever its status: 50 ms after atcn, in which its answer
// shows, then 500 ms.
struct ClosingCase {
  const char* name;
  std::vector<std::string> argv;
  int status;
};

class RfsendClosing : public testing::TestWithParam<ClosingCase> {};

TEST_P(RfsendClosing, KeepsItsDelaysAndShowsTheAnswerToAtcn) {
  Emulator module;
  const LineRecords records(GetParam().name);
  const test::RunResult run =
      run_program(test::with_port(GetParam().argv, module.port()), records.options());
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  EXPECT_GE(run.seconds, 2.55) << run.err;
  EXPECT_NE(run.err.find("atcn\nOK\n"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, RfsendClosing,
    testing::Values(ClosingCase{"Completed", {RFSEND_PATH, "{port}", "3", "atid"}, 0},
                    ClosingCase{"Refused", {RFSEND_PATH, "{port}", "3", std::string(512, 'x')}, 1},
                    ClosingCase{"RefusedBesideAnOrder",
                                {RFSEND_PATH, "{port}", "3", "atid", std::string(600, 'y')},
                                1}),
    test::ByName());

} // namespace
