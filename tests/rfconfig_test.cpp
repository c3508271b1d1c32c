// rfconfig, the built program, against the emulated module on a pseudo-terminal.

#include <gtest/gtest.h>

#include "support/emulator.h"
#include "support/expected_transcripts.h"
#include "support/param_name.h"
#include "support/refusal.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;

// Both expected texts below embed this path, so the tool has to name itself by the path it was
// started with. It must stay first: globals of one file are initialized in order of definition,
// and the strings after it read its value.
const std::string program = RFCONFIG_PATH;
// Compared whole, so a change to one word of the tool's usage text has to be made here too.
// RFTOOLS_VERSION is joined to its neighbours as adjacent literals, which works only while the
// macro is a string literal.
const std::string usage =
    "Usage: " + program + " port [atid] [atmy] [atdl] [atbd]\nOr: " + program +
    " port [atid] [atmy] [atdl] [atbd] [speed_mode]\nDefault speed_mode is 4\n"
    "Allowed ports: S0 S1 USB0 USB1\nAllowed speed_mode values: 0->1200 1->2400 2->4800 "
    "3->9600 4->19200 5->38400 6->57600 7->115200\n"
    "Options, anywhere: -w, --wait (follow the module's answers), --timeout MS, --json, --api; "
    "speed_mode auto finds the module's speed\n"
    "rfconfig " RFTOOLS_VERSION " sets an XBee module's id, my, dl and bd in AT command mode.\n"
    "Part of rftools; see rfconfig(1) for the transcript and the exit statuses.\n"
    "Try '" +
    program + " --help' for more information.\n";
// What a value of 41 characters or more gets on stderr, whichever of the four it is; it is shorter
// than the full usage and states the limit.
const std::string oversized =
    "Usage: " + program + " [port] [atid] [atmy] [atdl] [atbd]\nOr: " + program +
    " [port] [atid] [atmy] [atdl] [atbd] [speed]\nAn option is oversized. Exiting\n"
    "rfconfig " RFTOOLS_VERSION ": each value may have at most 40 characters.\n";

TEST(Rfconfig, SetsTheFourParametersAndRfqueryReadsThemBack) {
  Emulator module;
  // The two speeds are separate: the last argument, 3, opens the port at 9600 bit/s, where the
  // module listens now, while the 7 before it is the BD to be stored.
  const test::RunResult run = run_program({program, module.port(), "1234", "5", "FFFF", "7", "3"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(test::paced_transcript_is(
      run.err, "+++\nOK\natid1234\r\nOK\natmy5\r\nOK\natdlFFFF\r\nOK\natbd7\r\nOK\n"));
  // The wire carries atcn, which the transcript on stderr leaves out, and each command ends in
  // "\r\n" although "+++" goes out bare.
  EXPECT_EQ(module.wire(), "+++atid1234\r\natmy5\r\natdlFFFF\r\natbd7\r\natcn\r\n");
  const std::vector<rfsim::Chunk> chunks = module.chunks();
  // One chunk for "+++", four for the parameters and one for atcn. This is an ASSERT because
  // front() below needs at least one gap.
  ASSERT_EQ(chunks.size(), 6U);
  const std::vector<double> gaps = test::gaps_ms(chunks);
  // The first gap follows "+++" and must last the longer guard time; the gaps between the commands
  // need only the pacing.
  EXPECT_GE(gaps.front(), test::min_guard_ms);
  for (std::size_t i = 1; i < gaps.size(); ++i)
    EXPECT_GE(gaps[i], test::min_pacing_ms);
  // Even atcn, sent after atbd7, goes out at 9600: changing the host's rate as soon as BD is
  // answered would lose it.
  for (const rfsim::Chunk& chunk : chunks)
    EXPECT_EQ(chunk.host_rate, 9600);

  EXPECT_EQ(module->value("ID"), "1234");
  EXPECT_EQ(module->value("MY"), "5");
  EXPECT_EQ(module->value("DL"), "FFFF");
  EXPECT_EQ(module->line_rate(), 115200) << "the new BD applies after atcn";

  // The module now speaks at 115200 bit/s, mode 7. It takes "+++" only after a guard time
  // (1 s) of silence, and the "\n" after "atcn\r" was its last input.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  // A second program, at the new speed, shows that the settings outlived command mode. Its default
  // list has no DL, so that value is checked only on the module above.
  const test::RunResult query = run_program({RFQUERY_PATH, module.port(), "7"});
  EXPECT_EQ(query.status, 0);
  EXPECT_TRUE(test::paced_transcript_is(
      query.err, "+++\nOK\natid:1234\natmy:5\natbd:7\natsl:4086D1E5\natsh:13A200\n"
                 "atch:C\natni: \natee:0\natpl:4\n"));
}

TEST(Rfconfig, AnEmptyValueSendsTheBareCommandAndShowsTheAnswer) {
  Emulator module;
  // The speed is given here as the bit rate 9600 instead of mode 3; both forms are accepted. The
  // empty third value must still count as an argument, or bd would slide into the place of dl.
  const test::RunResult run = run_program({program, module.port(), "1", "2", "", "3", "9600"});
  EXPECT_EQ(run.status, 0);
  // A command without a value is a read, so the answer to atdl is the current value, 0, where the
  // other three get OK.
  EXPECT_TRUE(test::paced_transcript_is(
      run.err, "+++\nOK\natid1\r\nOK\natmy2\r\nOK\natdl\r\n0\natbd3\r\nOK\n"));
  EXPECT_EQ(module.wire(), "+++atid1\r\natmy2\r\natdl\r\natbd3\r\natcn\r\n");
}

// The name ends up in the test's name, so it must be unique within the list and made of letters
// and digits.
struct BdCase {
  const char* name;
  std::string given;
  std::string sent; // what follows atbd on the wire
};

class RfconfigBd : public testing::TestWithParam<BdCase> {};

// A module reads a BD above 7 as a rate of its own in hexadecimal (9600 as 0x9600, 38400
// bit/s): a bit rate given as the speed modes allow must go out as its mode.
TEST_P(RfconfigBd, ABitRateGoesOutAsItsModeAndAnyOtherValueAsGiven) {
  rfsim::Settings settings;
  settings.wire_time = false; // the bytes are the point here, not the pacing
  Emulator module(settings);
  const test::RunResult run =
      run_program({program, module.port(), "1", "2", "3", GetParam().given, "3"});
  EXPECT_EQ(run.status, 0) << run.err;
  // For the case 9600 this is "atbd3\r\n"; for the empty case it is the bare "atbd\r\n", a read.
  const std::string line = "atbd" + GetParam().sent + "\r\n";
  EXPECT_EQ(module.wire(), "+++atid1\r\natmy2\r\natdl3\r\n" + line + "atcn\r\n");
  // The newline in front ties the match to the start of a transcript line.
  EXPECT_NE(run.err.find("\n" + line), std::string::npos) << "the echo shows what was sent\n"
                                                          << run.err;
}

// --json says what was set: the mode that went out, not the rate that was given.
TEST(RfconfigBdJson, ShowsTheModeThatWasSet) {
  Emulator module;
  // The object goes to stdout and the transcript stays on stderr, so the output can be parsed as
  // it is. Here bd is given as 9600 and reported as "3".
  const test::RunResult run =
      run_program({program, "--json", module.port(), "1234", "1", "2", "9600", "3"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "{\"id\":\"1234\",\"my\":\"1\",\"dl\":\"2\",\"bd\":\"3\"}\n");
}

// The match is on the exact decimal text of an allowed rate, not on its number: 09600 goes out
// unchanged, and so does 1C200, although 0x1C200 is 115200. 8 is one past the last mode and 960 is
// no allowed rate, so both are left for the module to judge.
INSTANTIATE_TEST_SUITE_P(
    Values, RfconfigBd,
    testing::Values(BdCase{"Rate1200", "1200", "0"}, BdCase{"Rate9600", "9600", "3"},
                    BdCase{"Rate19200", "19200", "4"}, BdCase{"Rate115200", "115200", "7"},
                    BdCase{"Mode3", "3", "3"}, BdCase{"Mode7", "7", "7"},
                    BdCase{"NoModeNoRate", "8", "8"}, BdCase{"NoRate", "960", "960"},
                    BdCase{"RateWithALeadingZero", "09600", "09600"},
                    BdCase{"UpperCaseHex", "1C200", "1C200"}, BdCase{"Empty", "", ""}),
    test::ByName());

// One value is stretched to the given length while the other three stay short, so the result can
// be put down to that place alone.
struct LengthCase {
  const char* name;
  int place; // 0..3: id, my, dl, bd
  std::size_t length;
};

class RfconfigLength : public testing::TestWithParam<LengthCase> {};

TEST_P(RfconfigLength, FortyCharactersPassAndFortyOneStopTheTool) {
  // A 46-byte line takes 48 ms at 9600 bit/s, about the whole of the fixed pacing, so its answer
  // comes after the next echo: this test is about lengths, so it takes the instant line.
  rfsim::Settings settings;
  settings.wire_time = false;
  Emulator module(settings);
  std::vector<std::string> values = {"1", "2", "3", "3"};
  const std::string value(GetParam().length, 'A');
  // The same index picks the command name further down, so values and commands must keep the order
  // id, my, dl, bd.
  values[static_cast<std::size_t>(GetParam().place)] = value;
  std::vector<std::string> argv = {program, module.port()};
  argv.insert(argv.end(), values.begin(), values.end());
  argv.push_back("3");
  const test::RunResult run = run_program(argv);
  if (GetParam().length <= 40) {
    // The module answers ERROR to forty letters A, yet the tool exits with 0: without --wait the
    // answer is shown but does not decide the status.
    EXPECT_EQ(run.status, 0);
    const char* const commands[] = {"atid", "atmy", "atdl", "atbd"};
    const std::string line = commands[GetParam().place] + value + "\r\n";
    EXPECT_NE(module.wire().find(line), std::string::npos) << module.wire();
    EXPECT_NE(run.err.find(line + "ERROR\n"), std::string::npos) << run.err;
  } else {
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, oversized);
    // Not even "+++" goes out, so the length check comes before command mode is entered.
    EXPECT_EQ(module.wire(), "") << "nothing may be sent";
  }
}

// Each place is tried on both sides of the limit, 40 and 41, so a check that forgot one value or
// was off by one would fail under that value's name.
INSTANTIATE_TEST_SUITE_P(Places, RfconfigLength,
                         testing::Values(LengthCase{"Id40", 0, 40}, LengthCase{"Id41", 0, 41},
                                         LengthCase{"My40", 1, 40}, LengthCase{"My41", 1, 41},
                                         LengthCase{"Dl40", 2, 40}, LengthCase{"Dl41", 2, 41},
                                         LengthCase{"Bd40", 3, 40}, LengthCase{"Bd41", 3, 41}),
                         test::ByName());

class RfconfigRefuses : public testing::TestWithParam<test::Refusal> {};

TEST_P(RfconfigRefuses, WithItsStatusAndMessageAndSendNothing) {
  test::expect_refusal(program, GetParam());
}

// One character over the limit, the shortest value that is refused for its length.
const std::string long_value(41, '9');

// After the arguments each row gives the exit status, then stderr, then stdout; only Version fills
// the last. Port and values make five arguments, six with the speed, so the first two rows sit
// just outside. Later rows break two rules at once to fix the order of the checks: port name, then
// values, then opening the port. The embedded "\r" would otherwise end the atmy line early and
// start a command of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, RfconfigRefuses,
    testing::Values(
        test::Refusal{"FourArguments", {"{port}", "1", "2", "3"}, 2, usage, ""},
        test::Refusal{"SevenArguments", {"{port}", "1", "2", "3", "3", "3", "x"}, 2, usage, ""},
        test::Refusal{"Version", {"--version"}, 0, "", "rfconfig " RFTOOLS_VERSION "\n"},
        test::Refusal{"UnknownSpeedMode",
                      {"{port}", "1", "2", "3", "3", "8"},
                      2,
                      "Unknown speed_mode 8 - allowed speed_mode values: 0->1200 1->2400 2->4800 "
                      "3->9600 4->19200 5->38400 6->57600 7->115200\n",
                      ""},
        test::Refusal{"UnknownPortBeforeLength",
                      {"usb0", long_value, "2", "3", "3"},
                      2,
                      "Unknown port usb0 - allowed ports: S0 S1 USB0 USB1, or a device path\n",
                      ""},
        // The values are checked before the port is opened: a usage error touches no line.
        test::Refusal{"LengthBeforeOpenFailure",
                      {"/nonexistent/ttyUSB9", long_value, "2", "3", "3"},
                      2,
                      oversized,
                      ""},
        test::Refusal{"LineEndBeforeOpenFailure",
                      {"/nonexistent/ttyUSB9", "1", "2\rATKY1", "3", "3"},
                      2,
                      "The value for my holds a line end - give each value on its own\n",
                      ""},
        test::Refusal{"OpenFailureAfterGoodValues",
                      {"/nonexistent/ttyUSB9", "1", "2", "3", "3"},
                      255,
                      "Unable to open the serial port /nonexistent/ttyUSB9 - No such file or "
                      "directory\n",
                      ""}),
    test::ByName());

} // namespace
