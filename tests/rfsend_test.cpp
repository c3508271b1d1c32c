// rfsend, the built program, against the emulated module on a pseudo-terminal.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/emulator.h"
#include "support/expected_transcripts.h"
#include "support/param_name.h"
#include "support/refusal.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;

// Runs the built rfsend against an emulated module and checks the results that have to agree: the
// exit status, the bytes that reached the module and the transcript on standard error. A test that
// talks to a module makes its Emulator first, because the port goes into the argument list, and
// reads wire(), chunks() or key() once the run is over. The bytes sent and the transcript are
// checked apart because they differ on purpose: keys are masked and refused orders reported only
// in the transcript. Command lines that must fail or print the version are a table handed to a
// shared helper.
const std::string program = RFSEND_PATH;
// The text holds the program's path twice, so it is built from program, which has to stay defined
// above it: globals in one file are initialised in the order they are written. RFTOOLS_VERSION is
// joined to its neighbours as a string literal and must remain one.
const std::string usage =
    "Usage: " + program +
    " [port] [speed_mode] [order_1] ... [order_n]\nDefault speed_mode is 4 that represents a "
    "value of 19200\nAllowed ports: S0 S1 USB0 USB1\nAllowed speed_mode values: 0->1200 "
    "1->2400 2->4800 3->9600 4->19200 5->38400 6->57600 7->115200\n"
    "Options, anywhere: -w, --wait (follow the module's answers), --timeout MS, --json, --api; "
    "speed_mode auto finds the module's speed\n"
    "rfsend " RFTOOLS_VERSION " sends AT command lines to an XBee module; see rfsend(1).\n"
    "Try '" +
    program + " --help' for more information.\n";

// The orders are chosen to catch any rewriting on the way: upper case stays, "ch" gets no "at" put
// before it, an empty argument still goes out as a bare CR LF, and "%s%n" would do damage if it
// were ever used as a format string.
TEST(Rfsend, SendsOrdersVerbatimAndShowsTheAnswerToAtcnInFull) {
  Emulator module;
  const test::RunResult run =
      run_program({program, module.port(), "3", "atid", "ATMY", "ch", "", "%s%n", "atni"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(module.wire(), "+++atid\r\nATMY\r\nch\r\n\r\n%s%n\r\natni\r\natcn\r\n");
  // An order is echoed with CR LF, but the closing atcn with LF alone, although CR LF goes out on
  // the wire. The line with a single space is the module's answer to atni.
  EXPECT_EQ(run.err, "+++\nOK\natid\r\n3332\nATMY\r\n0\nch\r\nERROR\n\r\nERROR\n%s%n\r\nERROR\n"
                     "atni\r\n \natcn\nOK\n");
  const std::vector<rfsim::Chunk> chunks = module.chunks();
  // One chunk for "+++", six for the orders and one for atcn: 1 + 6 + 1 = 8. Fewer would mean that
  // lines ran together without a pause.
  ASSERT_EQ(chunks.size(), 8U);
  for (const rfsim::Chunk& chunk : chunks)
    EXPECT_EQ(chunk.host_rate, 9600);
  // 2 s + 6 x 50 ms + 50 ms + 500 ms.
  EXPECT_GE(run.seconds, 2.85);
  EXPECT_LT(run.seconds, 4.5);
}

TEST(Rfsend, SendsAnOrderOf511CharactersAndRefusesOneOf512) {
  // 513 bytes take 534 ms at 9600 bit/s, far longer than a fixed-delay run waits for the
  // answer: this test is about lengths, so it takes the instant line.
  rfsim::Settings settings;
  settings.wire_time = false;
  Emulator module(settings);
  // "atni" and 507 more make 511 characters, the longest order taken; 508 more make 512, the first
  // length refused.
  const std::string fits = "atni" + std::string(507, 'x');
  const std::string too_long = "atni" + std::string(508, 'y');
  // The refused order comes first, to show that the run goes on to the two after it. The status is
  // still 1, and the refusal stands in the transcript where the order's echo would have been.
  const test::RunResult run = run_program({program, module.port(), "3", too_long, fits, "atid"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(module.wire(), "+++" + fits + "\r\natid\r\natcn\r\n");
  EXPECT_EQ(run.err, "+++\nOK\nToo long order to execute:" + too_long + "\n" + fits +
                         "\r\nERROR\natid\r\n3332\natcn\nOK\n");
}

// The same order is given twice and refused twice, so refusals are neither merged nor cut short,
// and the session around them is still opened and closed.
TEST(Rfsend, WithEveryOrderTooLongStillEntersAndLeavesCommandMode) {
  Emulator module;
  const std::string too_long(600, 'a');
  const test::RunResult run = run_program({program, module.port(), "3", too_long, too_long});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(module.wire(), "+++atcn\r\n");
  const std::string refusal = "Too long order to execute:" + too_long + "\n";
  EXPECT_EQ(run.err, "+++\nOK\n" + refusal + refusal + "atcn\nOK\n");
}

// The delay decides on which side of the 50 ms pacing an answer falls: 2 ms is well inside it, 60
// ms is beyond it.
struct KeyCase {
  const char* name;
  int answer_delay_ms;
};

class RfsendKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(RfsendKeys, HidesKeysInTheEchoButSendsThemVerbatim) {
  rfsim::Settings settings;
  settings.answer_delay = std::chrono::milliseconds(GetParam().answer_delay_ms);
  Emulator module(settings);
  const test::RunResult run = run_program(
      {program, module.port(), "3", "atky00112233445566778899AABBCCDDEEFF", "ATnK 1234", "atky"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(module.wire(), "+++atky00112233445566778899AABBCCDDEEFF\r\nATnK 1234\r\natky\r\n"
                           "atcn\r\n");
  // Echoes and answers are given as two lists, since how they interleave depends on the delay. The
  // mask covers everything after the command, the space included: "ATnK 1234" shows five stars. A
  // bare "atky" has nothing to hide and stays as it is.
  EXPECT_TRUE(test::echoes_and_answers(
      run.err,
      {"+++\n", "atky" + std::string(32, '*') + "\r\n", "ATnK*****\r\n", "atky\r\n", "atcn\n"},
      {"OK\n", "OK\n", "ERROR\n", "OK\n"}));
  // The full key arrived unmasked, and the two later orders left it in place.
  EXPECT_EQ(module->key(), "00112233445566778899AABBCCDDEEFF");
}

// The first line and its answer take some 45 ms at 9600 bit/s, nearly the fixed pacing; on a
// loaded machine its OK shows after the next echo, as it does from a module that answers late.
INSTANTIATE_TEST_SUITE_P(Modules, RfsendKeys,
                         testing::Values(KeyCase{"AnsweringAtOnce", 2},
                                         KeyCase{"AnsweringLate", 60}),
                         test::ByName());

// Orders can come from a file or from standard input, one a line (blank lines skipped), after
// those on the command line: a key given so stays out of the process list.
TEST(Rfsend, TakesOrdersFromAFileOrStandardInputAfterThoseOnTheCommandLine) {
  Emulator module;
  // The process number keeps test processes that run at the same time from sharing a file.
  const std::string path = testing::TempDir() + "orders-" + std::to_string(getpid());
  {
    // The inner block closes the file, which flushes it, before the program opens it. The lines
    // cover a CR LF ending, an empty line and one of spaces only.
    std::ofstream file(path, std::ios::binary);
    file << "atky1234\r\n\n  \natni kitchen\n";
  }
  const test::RunResult run =
      run_program({program, "--wait", "--orders-from", path, module.port(), "3", "atid"});
  std::remove(path.c_str());
  EXPECT_EQ(run.status, 0) << run.err;
  // With --wait a line ends in CR alone, not in CR LF as in a fixed-delay run.
  EXPECT_EQ(module.wire(), "+++atid\r\natky1234\r\natni kitchen\r\natcn\r");
  EXPECT_EQ(run.err, "+++\nOK\natid\r\n3332\natky****\r\nOK\natni kitchen\r\nOK\natcn\nOK\n");
  EXPECT_EQ(module->key(), "1234");

  Emulator piped;
  // The shell takes the program as $0 and the port as $1, so neither needs quoting into the
  // script. The doubled backslashes leave \n for printf to expand. A pipeline's status is that of
  // its last command, here rfsend.
  const test::RunResult from_input = run_program(
      {"/bin/sh", "-c", "printf 'atky5678\\natvr\\n' | \"$0\" -w --orders-from - \"$1\" 3", program,
       piped.port()});
  EXPECT_EQ(from_input.status, 0) << from_input.err;
  EXPECT_EQ(piped.wire(), "+++atky5678\r\natvr\r\natcn\r");
  EXPECT_EQ(piped->key(), "5678");
}

class RfsendRefuses : public testing::TestWithParam<test::Refusal> {};

TEST_P(RfsendRefuses, WithItsStatusAndMessageAndSendNothing) {
  test::expect_refusal(program, GetParam());
}

// Faults in the command line end with 2, a device that cannot be used with 255; the version
// request is in the table too, with status 0. System files stand in for fixtures: /dev/null reads
// as empty and is no terminal, and /proc/self/cmdline separates its arguments with NUL bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RfsendRefuses,
    testing::Values(
        test::Refusal{"TwoArguments", {"{port}", "3"}, 2, usage, ""},
        test::Refusal{"OrdersFromAFileThatIsNotThere",
                      {"--orders-from", "/nonexistent/orders", "{port}", "3", "atid"},
                      2,
                      "Unable to read the orders /nonexistent/orders - No such file or "
                      "directory\n",
                      ""},
        test::Refusal{"OrdersFromAnEmptyFileAndNoneGiven",
                      {"--orders-from", "/dev/null", "{port}", "3"},
                      2,
                      "No orders in /dev/null\n",
                      ""},
        test::Refusal{"OrdersFromAFileWithANulByte",
                      {"--orders-from", "/proc/self/cmdline", "{port}", "3"},
                      2,
                      "Unable to read the orders /proc/self/cmdline - an order holds a NUL "
                      "byte\n",
                      ""},
        test::Refusal{"Version", {"--version"}, 0, "", "rfsend " RFTOOLS_VERSION "\n"},
        test::Refusal{"OrderInTheSpeedPlace",
                      {"{port}", "atid", "atmy"},
                      2,
                      "Unknown speed_mode atid - allowed speed_mode values: 0->1200 1->2400 "
                      "2->4800 3->9600 4->19200 5->38400 6->57600 7->115200\n",
                      ""},
        test::Refusal{"UnknownPort",
                      {"USB", "3", "atid"},
                      2,
                      "Unknown port USB - allowed ports: S0 S1 USB0 USB1, or a device path\n",
                      ""},
        test::Refusal{
            "NotASerialPort",
            {"/dev/null", "3", "atid"},
            255,
            "The device /dev/null is not a serial port - Inappropriate ioctl for device\n",
            ""}),
    test::ByName());

} // namespace
