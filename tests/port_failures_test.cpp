// rfquery's command line and every way the port can fail, each with its status and message.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "support/emulator.h"
#include "support/param_name.h"
#include "support/refusal.h"
#include "testkit/run_program.h"
#include "testkit/user_folder.h"

namespace {

using test::Emulator;
using test::run_program;

// Must stay above usage: strings at namespace scope are initialised from the top of the file down,
// and usage is built from this one.
const std::string program = RFQUERY_PATH;
const std::string usage =
    "Usage: " + program + " port\nOr: " + program +
    " port speed_mode\nDefault speed_mode is 4\nAllowed ports: S0 S1 USB0 USB1\n"
    "Allowed speed_mode values: 0->1200 1->2400 2->4800 3->9600 4->19200 5->38400 6->57600 "
    "7->115200\n"
    "Options, anywhere: -w, --wait (follow the module's answers), --timeout MS, --json, --api; "
    "speed_mode auto finds the module's speed\n"
    "rfquery " RFTOOLS_VERSION " reads an XBee module's settings in AT command mode.\n"
    "Part of rftools; see rfquery(1) for the transcript and the exit statuses.\n"
    "Try '" +
    program + " --help' for more information.\n";
// Starts with its own blank and dash so that a case can append it straight to the refused text. "3
// " therefore gives two blanks before the dash, which shows that the trailing blank was kept and
// not trimmed.
const std::string speeds_allowed =
    " - allowed speed_mode values: 0->1200 1->2400 2->4800 3->9600 4->19200 5->38400 "
    "6->57600 7->115200\n";

// The process id keeps test processes that run side by side from sharing one file. The PlainFile
// case and the test body both use this string, so the path passed to the tool is the path written.
const std::string plain_file =
    testing::TempDir() + "rfquery-plain-file-" + std::to_string(getpid());

class RfqueryRefuses : public testing::TestWithParam<test::Refusal> {};

TEST_P(RfqueryRefuses, WithItsStatusAndOneClearMessageAndSendNothing) {
  // Written again for every case, though PlainFile alone reads it, so no case depends on another
  // having run. The temporary stream closes at the end of the statement, and the text is on disk
  // before the tool starts.
  std::ofstream(plain_file) << "not a tty\n";
  test::expect_refusal(program, GetParam());
}

// A bad command line ends with 2, a port that cannot be used with 255. SpeedCheckedBeforePort gets
// both arguments wrong and expects the speed alone to be named, which pins the order of the
// checks. FormatTextIsNotAFormat expects its conversions back letter for letter: the argument must
// never serve as a format string.
INSTANTIATE_TEST_SUITE_P(
    Cases, RfqueryRefuses,
    testing::Values(
        test::Refusal{"NoArguments", {}, 2, usage, ""},
        test::Refusal{"ThreeArguments", {"{port}", "3", "atid"}, 2, usage, ""},
        test::Refusal{"Version", {"--version"}, 0, "", "rfquery " RFTOOLS_VERSION "\n"},
        test::Refusal{"LowerCasePort",
                      {"usb0"},
                      2,
                      "Unknown port usb0 - allowed ports: S0 S1 USB0 USB1, or a device path\n",
                      ""},
        test::Refusal{"EmptyPort",
                      {"", "3"},
                      2,
                      "Unknown port  - allowed ports: S0 S1 USB0 USB1, or a device path\n",
                      ""},
        test::Refusal{"ModeWithLeadingZero",
                      {"{port}", "04"},
                      2,
                      "Unknown speed_mode 04" + speeds_allowed,
                      ""},
        test::Refusal{"ModeWithTrailingBlank",
                      {"{port}", "3 "},
                      2,
                      "Unknown speed_mode 3 " + speeds_allowed,
                      ""},
        test::Refusal{"SpeedCheckedBeforePort",
                      {"usb0", "x"},
                      2,
                      "Unknown speed_mode x" + speeds_allowed,
                      ""},
        test::Refusal{"FormatTextIsNotAFormat",
                      {"%s%n%x", "3"},
                      2,
                      "Unknown port %s%n%x - allowed ports: S0 S1 USB0 USB1, or a device path\n",
                      ""},
        test::Refusal{
            "MissingDevice",
            {"/nonexistent/ttyUSB9", "3"},
            255,
            "Unable to open the serial port /nonexistent/ttyUSB9 - No such file or directory\n",
            ""},
        test::Refusal{
            "DevNull",
            {"/dev/null", "3"},
            255,
            "The device /dev/null is not a serial port - Inappropriate ioctl for device\n",
            ""},
        test::Refusal{"PlainFile",
                      {plain_file},
                      255,
                      "The device " + plain_file +
                          " is not a serial port - Inappropriate ioctl for device\n",
                      ""}),
    test::ByName());

TEST(RfqueryPort, APortLockedByAnotherProgramIsNotTouched) {
  Emulator module;
  const int holder = open(module.port().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(holder, 0);
  // LOCK_NB makes a lock that is already taken fail the test here instead of hanging it.
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  const test::RunResult run = run_program({program, module.port(), "3"});
  // Closing lets the lock go, so it has to wait until the run has ended.
  close(holder);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, "The serial port " + module.port() + " is in use by another program\n");
  EXPECT_EQ(module.wire(), "");
}

// Runs as another user need root to switch to them; CI runs as root. The user runs a copy of
// the tool, since the build may lie where it cannot go.
#define SKIP_UNLESS_ROOT()                                                                         \
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the tool as another user"

TEST(RfqueryPort, APermissionDenialNamesTheGroupToJoin) {
  SKIP_UNLESS_ROOT();
  Emulator module;
  struct stat st {};
  ASSERT_EQ(stat(module.port().c_str(), &st), 0);
  // Owner and group may read and write, others may not. The user below is meant to fall under
  // others: it is denied, yet joining the group would help, which is when the hint names one.
  ASSERT_EQ(chmod(module.port().c_str(), 0660), 0);
  test::RunOptions as_user;
  as_user.uid = 54321;
  test::UserFolder folder(as_user.uid);
  const std::string copy = folder.copy_of(program);
  if (copy.empty()) GTEST_SKIP() << folder.why_not();
  const test::RunResult run = run_program({copy, module.port(), "3"}, as_user);
  EXPECT_EQ(run.status, 255);
  const std::string first =
      "Unable to open the serial port " + module.port() + " - Permission denied\n";
  // An ASSERT, since the substr below throws if the output is shorter than the first line.
  ASSERT_EQ(run.err.substr(0, first.size()), first);
  const std::string second = run.err.substr(first.size());
  // The group's name differs between machines, so the second line is matched in parts.
  EXPECT_NE(second.find("Only members of the group "), std::string::npos) << second;
  EXPECT_NE(second.find(module.port() + ": join it"), std::string::npos) << second;
  EXPECT_EQ(second.back(), '\n');
  EXPECT_EQ(module.wire(), "");
}

// A run is one loop on the main thread: a process that may start no thread runs all the same.
TEST(RfqueryThreads, ARunStartsNoThread) {
  // Root is exempt from the kernel's limit on a user's processes, so the run needs an ordinary
  // user for the limit to bite.
  SKIP_UNLESS_ROOT();
  Emulator module;
  // Open to everyone, so that permissions cannot be what stops this run.
  ASSERT_EQ(chmod(module.port().c_str(), 0666), 0);
  test::RunOptions options;
  // Not the uid of the test above: the limit counts all processes of a user, and one running at
  // the same time would use up the allowance.
  options.uid = 54322;
  test::UserFolder folder(options.uid);
  const std::string copy = folder.copy_of(program);
  if (copy.empty()) GTEST_SKIP() << folder.why_not();
    // The process itself counts as one; ThreadSanitizer's runtime runs a thread of its own.
#if defined(__SANITIZE_THREAD__)
  options.nproc_limit = 2;
#else
  // The tool itself fills the limit, so starting any thread would fail.
  options.nproc_limit = 1;
#endif
  // LeakSanitizer needs a thread of its own at exit, which the limit denies. The first entry
  // of a name wins, and the last option within it: the test's other options stay.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // With "verbosity=1" set this gives "verbosity=1:detect_leaks=0"; unset, getenv returns null,
  // which must not reach std::string, and the value is ":detect_leaks=0".
  options.env = {"ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":detect_leaks=0"};
  const test::RunResult run = run_program({copy, "--wait", module.port(), "3"}, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // The answer and the "+++" on the wire show that the run went through its exchange with the
  // module, not just that it exited with 0.
  EXPECT_NE(run.err.find("atid:3332\n"), std::string::npos) << run.err;
  EXPECT_TRUE(module.wire().starts_with("+++")) << module.wire();
}

} // namespace
