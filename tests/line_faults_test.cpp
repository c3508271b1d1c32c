// The line itself, end to end: closed standard descriptors, settings left by other programs,
// a driver that refuses settings, the settings put back after a run, and a line that stops
// taking bytes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/asan_options.h"
#include "support/emulator.h"
#include "support/expected_transcripts.h"
#include "support/line_settings.h"
#include "support/param_name.h"
#include "support/through_shell.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;
using test::settings_of;

// Runs the tools as child processes against an emulated module and compares exit status, output,
// the bytes that reached the module and the terminal settings of its port. Where settings matter,
// a test records them in found before the run and compares them after it, and edits them first
// where an untouched setting could pass for a restored one. Faults of the driver come from a
// shared library loaded into the tool through LD_PRELOAD and steered by environment variables. The
// last test replaces the module with a pseudo-terminal that nobody reads.
const std::string queries =
    "atid\r\natmy\r\natbd\r\natsl\r\natsh\r\natch\r\natni\r\natee\r\natpl\r\n";

// Waits, with a generous deadline, until the module has received something.
void await_first_bytes(const Emulator& module) {
  // On a timeout the function returns without a failure of its own, so the checks of the caller
  // must catch it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (module.wire().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

struct ClosedCase {
  const char* name;
  std::string closing; // the shell's redirections
  std::vector<std::string> argv;
  std::string wire;
};

class ClosedDescriptors : public testing::TestWithParam<ClosedCase> {};

// A newly opened file takes the lowest free descriptor. With 2 closed, the port itself could
// become descriptor 2, and a message meant for standard error would go out to the module. The wire
// is compared whole, so one stray byte fails the test.
TEST_P(ClosedDescriptors, NeverCarryTheToolsOwnTextToTheModule) {
  Emulator module;
  const std::vector<std::string> argv = test::with_port(GetParam().argv, module.port());
  const test::RunResult run = run_program(test::through_shell("exec " + GetParam().closing, argv));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(module.wire(), GetParam().wire);
  EXPECT_FALSE(module->in_command_mode());
}

// In the two --json rows the closing atcn ends in a bare carriage return, in the plain one in CR
// and LF; the orders before it end in both throughout.
INSTANTIATE_TEST_SUITE_P(Closed, ClosedDescriptors,
                         testing::Values(ClosedCase{"StandardError",
                                                    "2>&-",
                                                    {RFQUERY_PATH, "{port}", "3"},
                                                    "+++" + queries + "atcn\r\n"},
                                         ClosedCase{"StandardOutputWithJson",
                                                    ">&-",
                                                    {RFQUERY_PATH, "--json", "{port}", "3"},
                                                    "+++" + queries + "atcn\r"},
                                         ClosedCase{"AllThree",
                                                    "<&- >&- 2>&-",
                                                    {RFSEND_PATH, "--json", "{port}", "3", "atid"},
                                                    "+++atid\r\natcn\r"}),
                         test::ByName());

struct LeftCase {
  const char* name;
  void (*edit)(termios&);
};

// VMIN counts only outside canonical mode, so ICANON has to be off. With a minimum of 2 and no
// timer, a read blocks until two bytes are there, and a lone last byte would stay unread.
void two_byte_minimum(termios& settings) {
  settings.c_lflag &= ~tcflag_t{ICANON};
  settings.c_cc[VMIN] = 2;
  settings.c_cc[VTIME] = 0;
}
// On Linux EXTPROC turns off the line discipline's own input processing, so translations such as
// CR to NL do not happen while it is set.
void external_processing(termios& settings) { settings.c_lflag |= EXTPROC; }
void hardware_flow_control(termios& settings) { settings.c_cflag |= CRTSCTS; }
void all_of_them(termios& settings) {
  two_byte_minimum(settings);
  external_processing(settings);
  hardware_flow_control(settings);
}

class LeftByAnotherProgram : public testing::TestWithParam<LeftCase> {};

TEST_P(LeftByAnotherProgram, SettingsAreSetRightForTheRunAndPutBackAfterIt) {
  Emulator module;
  const termios found = test::leave_port(module.port(), GetParam().edit);
  test::Running running({RFQUERY_PATH, "--wait", module.port(), "3"});
  // Bytes at the module show that the tool is past its setup, so the settings read next are those
  // of the run. They must be read before finish(), because the tool puts the old ones back when it
  // ends.
  await_first_bytes(module);
  const termios during = settings_of(module.port());
  const test::RunResult run = running.finish();
  // One byte at a time, whatever the last program wanted; no flow control that an adapter's
  // undriven CTS would hold for ever; and the input translations on.
  EXPECT_EQ(during.c_cc[VMIN], 1);
  EXPECT_EQ(during.c_cc[VTIME], 0);
  EXPECT_EQ(during.c_cflag & CRTSCTS, 0U);
  EXPECT_EQ(during.c_lflag & EXTPROC, 0U);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, test::factory_transcript + "OK\n");
  EXPECT_TRUE(test::same_line(settings_of(module.port()), found));
}

INSTANTIATE_TEST_SUITE_P(Settings, LeftByAnotherProgram,
                         testing::Values(LeftCase{"TwoByteMinimum", two_byte_minimum},
                                         LeftCase{"ExternalProcessing", external_processing},
                                         LeftCase{"HardwareFlowControl", hardware_flow_control},
                                         LeftCase{"AllOfThem", all_of_them}),
                         test::ByName());

struct RestoreCase {
  const char* name;
  std::vector<std::string> argv;
  int status;
  rfsim::Settings module;
};

rfsim::Settings silent() {
  rfsim::Settings settings;
  settings.answer_limit = 0;
  return settings;
}

rfsim::Settings at_115200() {
  rfsim::Settings settings;
  // bd 7 is 115200 bit/s, so a search that begins at 9600 does not find the module there and has
  // to change the speed of the line again.
  settings.bd = 7;
  return settings;
}

class SettingsFound : public testing::TestWithParam<RestoreCase> {};

TEST_P(SettingsFound, ArePutBackWhenTheToolEnds) {
  Emulator module(GetParam().module);
  // The tool turns CRTSCTS off for its run, so starting with it on exposes a tool that forgets to
  // restore. With settings the tool would choose anyway, the comparison would pass without any
  // work.
  const termios found = test::leave_port(module.port(), hardware_flow_control);
  const test::RunResult run = run_program(test::with_port(GetParam().argv, module.port()));
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  EXPECT_TRUE(test::same_line(settings_of(module.port()), found));
}

// The rows cover different ways out. The same silent module ends with 0 without --wait and with 4
// under it, and auto has changed the speed on the way; the settings must come back after each.
INSTANTIATE_TEST_SUITE_P(
    Runs, SettingsFound,
    testing::Values(
        RestoreCase{"Rfquery", {RFQUERY_PATH, "{port}", "3"}, 0, {}},
        RestoreCase{"RfsendWithWait", {RFSEND_PATH, "-w", "{port}", "3", "atid"}, 0, {}},
        RestoreCase{"Rfconfig", {RFCONFIG_PATH, "{port}", "1", "2", "3", "3", "3"}, 0, {}},
        RestoreCase{"NoAnswer", {RFQUERY_PATH, "--timeout", "300", "{port}", "3"}, 0, silent()},
        RestoreCase{"NoAnswerWithWait",
                    {RFQUERY_PATH, "--wait", "--timeout", "300", "{port}", "3"},
                    4,
                    silent()},
        RestoreCase{"SpeedFoundByAuto", {RFQUERY_PATH, "{port}", "auto"}, 0, at_115200()}),
    test::ByName());

// The environment that loads the refusing driver into a tool. AddressSanitizer wants its
// runtime first among the loaded libraries; the driver comes first.
std::vector<std::string> refusing_driver(const std::string& refusal) {
  // Each entry is a whole NAME=value string, refusal included. DRIVER_SHIM_PATH is a string
  // literal joined to the prefix at compile time.
  return {"LD_PRELOAD=" DRIVER_SHIM_PATH, refusal,
          test::asan_options_with("verify_asan_link_order=0")};
}

// An adapter that takes ASYNC_LOW_LATENCY hands each byte over at once: the tools ask for it
// for the run and put the flag back with the line's settings. One that has it set already, or
// refuses it, is left as it is.
struct LatencyCase {
  const char* name;
  std::vector<std::string> argv;
  std::string driver; // the shim's variable beside its log
  std::string log;    // what the adapter was asked
  int status;
};

class LowLatency : public testing::TestWithParam<LatencyCase> {};

TEST_P(LowLatency, IsAskedForTheRunAndPutBack) {
  Emulator module;
  // The machine may run another copy of the suite: the log is this process's own.
  const std::string log =
      testing::TempDir() + "low_latency_" + std::to_string(getpid()) + "_" + GetParam().name;
  // A log left by an earlier process with the same id would be read as this run's.
  std::remove(log.c_str());
  test::RunOptions options;
  options.env = refusing_driver("SHIM_SERIAL_LOG=" + log);
  if (!GetParam().driver.empty()) options.env.push_back(GetParam().driver);
  const test::RunResult run = run_program(test::with_port(GetParam().argv, module.port()), options);
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  std::string asked;
  // A log that does not exist leaves asked empty, which is what the SetAlready and Refused rows
  // expect.
  if (std::FILE* file = std::fopen(log.c_str(), "r")) {
    char buffer[256];
    // The longest log expected is two lines of 14 bytes, 28 in all, so a log cut at 256 bytes
    // still fails the comparison.
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    asked.assign(buffer, got);
    std::fclose(file);
  }
  EXPECT_EQ(asked, GetParam().log);
  std::remove(log.c_str());
}

// The log must show 1 before 0: asked for, then put back. The Api row does so although its run
// ends with 4. A flag found set must not be cleared at the end, so SetAlready expects no request,
// and a refusal must not change the exit status.
INSTANTIATE_TEST_SUITE_P(
    Adapters, LowLatency,
    testing::Values(LatencyCase{"Wait",
                                {RFQUERY_PATH, "--wait", "-p", "id", "{port}", "3"},
                                "",
                                "low_latency 1\nlow_latency 0\n",
                                0},
                    LatencyCase{"FixedDelays",
                                {RFSEND_PATH, "{port}", "3", "atid"},
                                "",
                                "low_latency 1\nlow_latency 0\n",
                                0},
                    LatencyCase{
                        "Api",
                        {RFQUERY_PATH, "--api", "--timeout", "300", "-p", "id", "{port}", "3"},
                        "",
                        "low_latency 1\nlow_latency 0\n",
                        4},
                    LatencyCase{"SetAlready",
                                {RFQUERY_PATH, "--wait", "-p", "id", "{port}", "3"},
                                "SHIM_SERIAL_FLAGS=low_latency",
                                "",
                                0},
                    LatencyCase{"Refused",
                                {RFQUERY_PATH, "--wait", "-p", "id", "{port}", "3"},
                                "SHIM_SERIAL_REFUSE=1",
                                "",
                                0}),
    test::ByName());

struct RefusalCase {
  const char* name;
  std::string refusal; // the driver's variable
  std::vector<std::string> argv;
  rfsim::Settings module;
  std::string transcript; // before the message
  std::string reason;
  std::string wire;
};

class RefusedSetup : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedSetup, EndsWith255NamingThePortAndSendsNothingMore) {
  Emulator module(GetParam().module);
  const termios found = settings_of(module.port());
  test::RunOptions options;
  options.env = refusing_driver(GetParam().refusal);
  const test::RunResult run = run_program(test::with_port(GetParam().argv, module.port()), options);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, GetParam().transcript + "Unable to set up the serial port " + module.port() +
                         " - " + GetParam().reason + "\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(module.wire(), GetParam().wire);
  EXPECT_TRUE(test::same_line(settings_of(module.port()), found));
}

// A refused speed makes the call fail, which gives the system's "Invalid argument". An ignored one
// is harder to see: tcsetattr succeeds when any of the changes was made, so the settings have to
// be read back to find that the speed is not there. In the auto rows 9600 is accepted and +++ goes
// out; the failure at 115200 then ends the run, and the wire still holds that one +++.
INSTANTIATE_TEST_SUITE_P(
    Drivers, RefusedSetup,
    testing::Values(RefusalCase{"EveryChange",
                                "SHIM_REFUSED_SPEED=any",
                                {RFQUERY_PATH, "--json", "{port}", "3"},
                                {},
                                "",
                                "Invalid argument",
                                ""},
                    RefusalCase{"SpeedKeptAsItWas",
                                "SHIM_IGNORED_SPEED=" + std::to_string(B9600),
                                {RFSEND_PATH, "{port}", "3", "atid"},
                                {},
                                "",
                                "the device does not take 9600 bit/s",
                                ""},
                    RefusalCase{"HardwareFlowControlNotWired",
                                "SHIM_NO_FLOW=1",
                                {RFQUERY_PATH, "--flow", "rtscts", "--api", "{port}", "3"},
                                {},
                                "",
                                "the device does not take hardware flow control (RTS/CTS)",
                                ""},
                    RefusalCase{"SpeedOfAutoRefused",
                                "SHIM_REFUSED_SPEED=" + std::to_string(B115200),
                                {RFQUERY_PATH, "--timeout", "1000", "{port}", "auto"},
                                at_115200(),
                                "Trying 9600 bit/s\n+++\nTrying 115200 bit/s\n",
                                "Invalid argument",
                                "+++"},
                    RefusalCase{"SpeedOfAutoKeptAsItWas",
                                "SHIM_IGNORED_SPEED=" + std::to_string(B115200),
                                {RFQUERY_PATH, "--timeout", "1000", "{port}", "auto"},
                                at_115200(),
                                "Trying 9600 bit/s\n+++\nTrying 115200 bit/s\n",
                                "the device does not take 115200 bit/s",
                                "+++"}),
    test::ByName());

// A pseudo-terminal whose other side is never read: a line that stops taking bytes, as one
// held by flow control or an adapter with a full queue.
class StuckLine {
public:
  // port_ stays empty if a step fails; a constructor cannot use ASSERT, so the test checks for it.
  // O_CLOEXEC keeps the master out of the tool started later, leaving this object its sole owner.
  StuckLine() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = "";
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0 &&
        ptsname_r(master_, name, sizeof name) == 0) {
      port_ = name;
    }
  }
  // Closing the master hangs up the terminal, so the object has to outlive the run and the last
  // look at the settings.
  ~StuckLine() {
    if (master_ >= 0) close(master_);
  }
  StuckLine(const StuckLine&) = delete;
  StuckLine& operator=(const StuckLine&) = delete;
  const std::string& port() const { return port_; }

private:
  int master_ = -1;
  std::string port_;
};

TEST(StuckLine, AWriteTheLineDoesNotTakeEndsTheRunWith255AndTheSettingsArePutBack) {
  const StuckLine line;
  ASSERT_FALSE(line.port().empty());
  const termios found = settings_of(line.port());
  // Some 30 KB of orders, more than the line holds.
  std::vector<std::string> argv = {RFSEND_PATH, line.port(), "3"};
  // Each order is 504 characters, and 60 of them make 30240 before the line ends are added.
  for (int i = 0; i < 60; ++i)
    argv.push_back("atni" + std::string(500, 'x'));
  const test::RunResult run = run_program(argv);
  ASSERT_FALSE(run.timed_out) << "the write blocked for ever";
  EXPECT_EQ(run.status, 255);
  const std::string lost =
      "Lost the serial port " + line.port() + " - the line does not take any more data\n";
  // Without this check a shorter text would wrap the unsigned subtraction below, and substr would
  // throw.
  ASSERT_GE(run.err.size(), lost.size());
  EXPECT_EQ(run.err.substr(run.err.size() - lost.size()), lost);
  // The first "Lost" has to be where the last message begins, so there is no earlier one.
  EXPECT_EQ(run.err.find("Lost"), run.err.size() - lost.size()) << "one message";
  EXPECT_TRUE(test::same_line(settings_of(line.port()), found));
}

} // namespace
