// The tools' command lines: options anywhere, "--opt=value" and "--opt value", "--" ending
// the options, help and version wherever they stand, the usage error's pointer to --help,
// option errors, and the arguments that messages repeat, with their keys masked.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include "support/emulator.h"
#include "support/expected_transcripts.h"
#include "support/json_tool.h"
#include "support/param_name.h"
#include "support/refusal.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;
using test::with_port;

// The bytes a default rfquery run puts on the line: +++ goes out without a carriage return, each
// later command ends with one, and atcn leaves command mode after the nine reads.
const std::string nine_queries =
    "+++atid\r\natmy\r\natbd\r\natsl\r\natsh\r\natch\r\natni\r\natee\r\natpl\r\natcn\r";

// One command line with what must come of it. The wire is compared byte for byte, so an option
// mistaken for an argument, or the reverse, shows up there even when the status happens to be
// right.
struct PlaceCase {
  const char* name;
  std::vector<std::string> argv; // "{port}" stands for the emulated module's port
  int status;
  std::string wire;
  bool json; // whether the run prints JSON
};

class OptionsAnywhere : public testing::TestWithParam<PlaceCase> {};

TEST_P(OptionsAnywhere, AreTakenBeforeBetweenAndAfterTheArguments) {
  Emulator module;
  // The port of the emulated module is known only once it runs, so the cases carry a placeholder
  // that is filled in here.
  const test::RunResult run = run_program(with_port(GetParam().argv, module.port()));
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  EXPECT_EQ(module.wire(), GetParam().wire);
  if (GetParam().json) {
    EXPECT_TRUE(test::parses_with_json_tool(run.out));
  } else {
    // Without --json standard output stays empty; a run's transcript goes to standard error, which
    // this test prints only on a failure.
    EXPECT_EQ(run.out, "");
  }
  // An answer-driven run takes about the module's guard time of 1 s, a fixed-delay one 2.5 s:
  // --wait was taken wherever it stood.
  EXPECT_LT(run.seconds, 2.0);
}

// In the rfconfig case the values 1 2 3 3 become ID, MY, DL and BD, and the fifth number is the
// speed mode, which never appears on the wire. In the rfsend case with two double dashes, the
// first ends the options and is dropped, while everything after it, the second one included, is
// sent as an order; the run then ends with 3, and --json there switches nothing on.
INSTANTIATE_TEST_SUITE_P(
    Places, OptionsAnywhere,
    testing::Values(
        PlaceCase{"RfqueryJsonAfterTheSpeed",
                  {RFQUERY_PATH, "{port}", "3", "--json"},
                  0,
                  nine_queries,
                  true},
        PlaceCase{
            "RfqueryWaitBetween", {RFQUERY_PATH, "{port}", "-w", "3"}, 0, nine_queries, false},
        PlaceCase{"RfqueryTimeoutWithEquals",
                  {RFQUERY_PATH, "{port}", "3", "--timeout=1500", "--wait"},
                  0,
                  nine_queries,
                  false},
        PlaceCase{"RfqueryTimeoutAsTheNextWord",
                  {RFQUERY_PATH, "--timeout", "1500", "{port}", "--json", "3"},
                  0,
                  nine_queries,
                  true},
        PlaceCase{"RfconfigOptionsAfterTheValues",
                  {RFCONFIG_PATH, "{port}", "1", "2", "3", "3", "3", "--json", "--timeout", "1500"},
                  0,
                  "+++atid1\r\natmy2\r\natdl3\r\natbd3\r\natcn\r",
                  true},
        PlaceCase{"RfsendOptionsAmongTheOrders",
                  {RFSEND_PATH, "{port}", "3", "atid", "--wait", "atmy"},
                  0,
                  "+++atid\r\natmy\r\natcn\r",
                  false},
        PlaceCase{"RfsendTakesEverythingAfterDoubleDashAsOrders",
                  {RFSEND_PATH, "-w", "{port}", "3", "atid", "--", "--json", "-h", "--"},
                  3,
                  "+++atid\r\n--json\r\n-h\r\n--\r\natcn\r",
                  false},
        PlaceCase{"RfsendDoubleDashBeforeThePort",
                  {RFSEND_PATH, "--wait", "--", "{port}", "3", "atid"},
                  0,
                  "+++atid\r\natcn\r",
                  false}),
    test::ByName());

// A command line that must print help or a version and do nothing else, even when a port and
// orders stand beside the option.
struct InfoCase {
  const char* name;
  std::vector<std::string> argv;
  std::string out_start; // the help page's first line, or the whole version line
};

class HelpAndVersion : public testing::TestWithParam<InfoCase> {};

TEST_P(HelpAndVersion, AnswerWhereverTheyStandAndSendNothing) {
  Emulator module;
  const test::RunResult run = run_program(with_port(GetParam().argv, module.port()));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Only as many characters as the case expects are compared, since a help page goes on after its
  // usage line. Output that is shorter than expected still fails, because substr then returns a
  // shorter string.
  EXPECT_EQ(run.out.substr(0, GetParam().out_start.size()), GetParam().out_start) << run.out;
  EXPECT_EQ(module.wire(), "");
  // Entering command mode costs about a second of guard time, so a run this quick has not tried to
  // reach the module.
  EXPECT_LT(run.seconds, 1.0);
}

// The usage line repeats the path the program was started with, so it is built from the path
// macro. The version lines below use the bare tool name instead.
const std::string rfquery_help =
    std::string("Usage: ") + RFQUERY_PATH + " [OPTION]... PORT [SPEED_MODE]\n";
const std::string rfconfig_help =
    std::string("Usage: ") + RFCONFIG_PATH + " [OPTION]... PORT ID MY DL BD [SPEED_MODE]\n";
const std::string rfsend_help =
    std::string("Usage: ") + RFSEND_PATH + " [OPTION]... PORT SPEED_MODE ORDER...\n";

// Help wins over what would otherwise be an error: too many arguments, an unknown option standing
// before it, or an rfconfig line whose values are incomplete. The port a in one case is no valid
// port either, and it is not complained about.
INSTANTIATE_TEST_SUITE_P(
    Places, HelpAndVersion,
    testing::Values(
        InfoCase{"RfqueryShortHelpAlone", {RFQUERY_PATH, "-h"}, rfquery_help},
        InfoCase{"RfqueryLongHelpAlone", {RFQUERY_PATH, "--help"}, rfquery_help},
        InfoCase{"RfconfigLongHelpAlone", {RFCONFIG_PATH, "--help"}, rfconfig_help},
        InfoCase{"RfsendShortHelpAlone", {RFSEND_PATH, "-h"}, rfsend_help},
        InfoCase{"RfqueryHelpAfterWait", {RFQUERY_PATH, "-w", "--help"}, rfquery_help},
        InfoCase{"RfqueryHelpAfterThePort", {RFQUERY_PATH, "{port}", "3", "-h"}, rfquery_help},
        InfoCase{"RfqueryHelpWithTooManyArguments",
                 {RFQUERY_PATH, "a", "b", "c", "--help"},
                 rfquery_help},
        InfoCase{"RfqueryHelpAfterABadOption", {RFQUERY_PATH, "--bogus", "-h"}, rfquery_help},
        InfoCase{"RfconfigHelpAmongTheValues",
                 {RFCONFIG_PATH, "{port}", "1", "--help", "2"},
                 rfconfig_help},
        InfoCase{
            "RfsendHelpAmongTheOrders", {RFSEND_PATH, "{port}", "3", "atid", "-h"}, rfsend_help},
        InfoCase{"RfqueryVersionAfterThePort",
                 {RFQUERY_PATH, "{port}", "-V"},
                 "rfquery " RFTOOLS_VERSION "\n"},
        InfoCase{"RfconfigShortVersion", {RFCONFIG_PATH, "-V"}, "rfconfig " RFTOOLS_VERSION "\n"},
        InfoCase{"RfsendVersionAmongTheOrders",
                 {RFSEND_PATH, "{port}", "3", "atid", "--version"},
                 "rfsend " RFTOOLS_VERSION "\n"}),
    test::ByName());

// The strings in own carry the page's indentation, so they match an entry in its lists and not a
// mention in running text. Those in others are bare words, so that they are caught wherever on the
// page they stand.
struct HelpCase {
  const char* name;
  std::string program;
  std::string page;                // the man page's source
  std::vector<std::string> own;    // option lines only this tool has
  std::vector<std::string> others; // option lines it must not list
  bool refuses;                    // whether it has status 1
};

class HelpPage : public testing::TestWithParam<HelpCase> {};

// The long options named in `text`, a man page's \-\- read as --.
std::set<std::string> long_options(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // On a backslash followed by a hyphen the index moves on to the hyphen, which is then the
    // character copied: \-\-wait becomes --wait. Other backslashes stay as they are.
    if (text.compare(i, 2, "\\-") == 0) ++i;
    plain += text[i];
  }
  // A name ends at the first character that is neither a lower-case letter nor a hyphen, so
  // --api[=escaped] yields --api and --timeout=5 yields --timeout.
  const auto name_char = [](char ch) { return (ch >= 'a' && ch <= 'z') || ch == '-'; };
  std::set<std::string> names;
  for (std::size_t at = plain.find("--"); at != std::string::npos; at = plain.find("--", at + 2)) {
    // Two hyphens inside a word or after another hyphen start no option. The cast matters because
    // isalnum is undefined for negative values, which a plain char outside ASCII may have.
    const bool starts_a_word =
        at == 0 ||
        !(std::isalnum(static_cast<unsigned char>(plain[at - 1])) || plain[at - 1] == '-');
    // A lower-case letter has to follow, which passes over the bare double dash in "-- ends them".
    // The size test stands before the indexing so that hyphens at the very end of the text are not
    // read past.
    if (!starts_a_word || at + 2 >= plain.size() || plain[at + 2] < 'a' || plain[at + 2] > 'z')
      continue;
    std::size_t end = at + 2;
    while (end < plain.size() && name_char(plain[end]))
      ++end;
    // A set drops repeats and order, so comparing two texts asks only which options they name, not
    // how often or where.
    names.insert(plain.substr(at, end - at));
  }
  return names;
}

TEST_P(HelpPage, NamesTheArgumentsEveryOptionTheSpeedsPortsAndStatuses) {
  const test::RunResult run = run_program({GetParam().program, "--help"});
  ASSERT_EQ(run.status, 0);
  const std::string& page = run.out;
  // The blank after each option name is part of the match: it keeps a longer name with the same
  // beginning from passing for the one wanted. Options without a short form are indented by six
  // spaces to line up with the others.
  std::vector<std::string> lines = {"  -h, --help ",
                                    "  -V, --version ",
                                    "  -w, --wait ",
                                    "  -q, --quiet ",
                                    "      --timeout MS ",
                                    "      --guard-time MS ",
                                    "      --json ",
                                    "  -L, --list-ports ",
                                    "  PORT ",
                                    "  SPEED_MODE ",
                                    "S0 S1 USB0 USB1",
                                    "/dev/ttyUSB0",
                                    "/dev/serial/by-id/",
                                    "auto",
                                    "0->1200",
                                    "1->2400",
                                    "2->4800",
                                    "3->9600",
                                    "4->19200",
                                    "5->38400",
                                    "6->57600",
                                    "7->115200",
                                    "Options may stand anywhere; -- ends them.\n",
                                    "Exit status:\n",
                                    "    0  ",
                                    "    2  ",
                                    "    3  ",
                                    "    4  ",
                                    "  255  ",
                                    "Example:\n"};
  lines.insert(lines.end(), GetParam().own.begin(), GetParam().own.end());
  for (const std::string& line : lines)
    EXPECT_NE(page.find(line), std::string::npos) << "missing: " << line << "\n" << page;
  // These must be absent from the whole page, descriptions and example included, so a help text
  // may not even mention another tool's option listed here.
  for (const std::string& line : GetParam().others)
    EXPECT_EQ(page.find(line), std::string::npos) << "not this tool's: " << line;
  // The row for status 1 must be there exactly when the tool can end with it: a page that promises
  // a status the tool lacks fails just like one that leaves it out.
  EXPECT_EQ(page.find("    1  ") != std::string::npos, GetParam().refuses) << page;
  // The first and the last occurrence being the same means there is one. Two failed searches would
  // compare equal too, so that the text is there at all rests on the loop over the lines above.
  for (const std::string& line : {std::string("  -h, --help "), std::string("Exit status:\n")})
    EXPECT_EQ(page.find(line), page.rfind(line)) << "twice: " << line;

  std::ifstream man(GetParam().page);
  // Stop here when the file cannot be opened; otherwise its text would be empty and the failure
  // would look like a missing OPTIONS section.
  ASSERT_TRUE(man.good()) << GetParam().page;
  std::stringstream source;
  source << man.rdbuf();
  const std::string text = source.str();
  const std::size_t options = text.find("\n.SH OPTIONS\n");
  // This must stop the test, since substr throws when it is given npos as its start.
  ASSERT_NE(options, std::string::npos);
  // The search for the next heading starts one character further on, or it would find the OPTIONS
  // heading again. If OPTIONS is the last section, the length comes out larger than what is left
  // and substr cuts it at the end of the text.
  const std::string section = text.substr(options, text.find("\n.SH ", options + 1) - options);
  // Equality works both ways: an option added to the help page alone fails, and so does one added
  // to the man page alone. A new option therefore needs both changed together.
  EXPECT_EQ(long_options(page), long_options(section))
      << "the help page and the man page's OPTIONS name the same options";
}

// The program and man page macros are string literals set by the build, so a page's path is formed
// by joining adjacent literals. Of the three tools only rfquery is expected to have no status 1.
INSTANTIATE_TEST_SUITE_P(Tools, HelpPage,
                         testing::Values(HelpCase{"Rfquery",
                                                  RFQUERY_PATH,
                                                  MAN_SOURCE_DIR "/rfquery.1.in",
                                                  {"  -p, --param LIST "},
                                                  {"--write", "ORDER"},
                                                  false},
                                         HelpCase{"Rfconfig",
                                                  RFCONFIG_PATH,
                                                  MAN_SOURCE_DIR "/rfconfig.1.in",
                                                  {"      --write ", "  ID MY DL BD "},
                                                  {"--param", "ORDER"},
                                                  true},
                                         HelpCase{"Rfsend",
                                                  RFSEND_PATH,
                                                  MAN_SOURCE_DIR "/rfsend.1.in",
                                                  {"  ORDER "},
                                                  {"--param", "--write"},
                                                  true}),
                         test::ByName());

TEST(UsageError, KeepsItsTextAndPointsToHelpByTheNameAsInvoked) {
  // The process id in the name keeps test runs that go on at the same time from using each other's
  // link.
  const std::string link = testing::TempDir() + "my-rfquery-" + std::to_string(getpid());
  // A link left by an earlier run with the same process id would make symlink fail. Usually there
  // is none, so the result is not looked at.
  std::remove(link.c_str());
  ASSERT_EQ(symlink(RFQUERY_PATH, link.c_str()), 0);
  const test::RunResult run = run_program({link});
  std::remove(link.c_str());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // The path of the link must appear wherever the message says how to call the program, while the
  // line with the version keeps the name rfquery. The whole text is compared, so any change of
  // wording has to be made here too.
  EXPECT_EQ(run.err,
            "Usage: " + link + " port\nOr: " + link +
                " port speed_mode\nDefault speed_mode is 4\nAllowed ports: S0 S1 USB0 USB1\n"
                "Allowed speed_mode values: 0->1200 1->2400 2->4800 3->9600 4->19200 5->38400 "
                "6->57600 7->115200\n"
                "Options, anywhere: -w, --wait (follow the module's answers), --timeout "
                "MS, --json, --api; speed_mode auto finds the module's speed\n"
                "rfquery " RFTOOLS_VERSION " reads an XBee module's settings in AT command mode.\n"
                "Part of rftools; see rfquery(1) for the transcript and the exit statuses.\n"
                "Try '" +
                link + " --help' for more information.\n");
}

// The end of an option error, to be joined to its first words. It differs by tool: rfquery has
// --param and --save, while rfconfig has --write, --load, --check, --no-write and --force. A new
// option must be added here in the order the tool prints it.
const std::string rfquery_options =
    " - allowed options: --help, --version, --wait, --quiet, --timeout MS, --guard-time MS, "
    "--lock-wait SECONDS, --json, --api[=escaped], --remote ADDR, --list-ports, --param LIST, "
    "--save FILE\n";
const std::string rfconfig_options =
    " - allowed options: --help, --version, --wait, --quiet, --timeout MS, --guard-time MS, "
    "--lock-wait SECONDS, --json, --api[=escaped], --remote ADDR, --list-ports, --write, "
    "--load FILE, --check, --no-write, --force\n";
const std::string speeds_allowed =
    " - allowed speed_mode values: 0->1200 1->2400 2->4800 3->9600 4->19200 5->38400 "
    "6->57600 7->115200\n";

// A refusal whose first argument is the program.
void expect_tool_refusal(const test::Refusal& refusal) {
  // The helper takes the program and its arguments apart, so the program is removed from a copy
  // and read from the untouched original. A case must name a program first, since erasing from an
  // empty list is undefined.
  test::Refusal arguments = refusal;
  arguments.args.erase(arguments.args.begin());
  test::expect_refusal(refusal.args.front(), arguments);
}

class OptionErrors : public testing::TestWithParam<test::Refusal> {};

TEST_P(OptionErrors, EndWithStatus2AndOneLineThatNamesTheOption) {
  expect_tool_refusal(GetParam());
}

// The numeric cases stand right beside the limits: 600001 for a maximum of 600000, 1 and 3301
// around 2 to 3300, -1 and 3601 around 0 to 3600. 1s and 2m show that a number followed by a unit
// is refused whole, not read up to the letter. --w is ambiguous for rfconfig because both --wait
// and --write begin with it. After a double dash --timeout=5 is an argument, here in the place of
// the speed mode.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionErrors,
    testing::Values(
        test::Refusal{"UnknownLongOption",
                      {RFQUERY_PATH, "--bogus", "{port}"},
                      2,
                      "Unknown option --bogus" + rfquery_options,
                      ""},
        test::Refusal{"UnknownShortOptionAfterThePort",
                      {RFQUERY_PATH, "{port}", "-x"},
                      2,
                      "Unknown option -x" + rfquery_options,
                      ""},
        test::Refusal{"AnotherToolsOption",
                      {RFCONFIG_PATH, "--param", "id", "{port}", "1", "2", "3", "3"},
                      2,
                      "Unknown option --param" + rfconfig_options,
                      ""},
        test::Refusal{"AmbiguousAbbreviation",
                      {RFCONFIG_PATH, "--w", "{port}", "1", "2", "3", "3"},
                      2,
                      "Ambiguous option --w" + rfconfig_options,
                      ""},
        test::Refusal{"AnEmptyProfileToSave",
                      {RFQUERY_PATH, "--save", "", "{port}", "3"},
                      2,
                      "An empty file name after --save - give a file (or - for standard output)\n",
                      ""},
        test::Refusal{"AnEmptyProfileToLoad",
                      {RFCONFIG_PATH, "--load=", "{port}", "3"},
                      2,
                      "An empty file name after --load - give a file\n",
                      ""},
        test::Refusal{"AValueForAFlag",
                      {RFQUERY_PATH, "--wait=yes", "{port}"},
                      2,
                      "The option --wait takes no value: --wait=yes\n",
                      ""},
        test::Refusal{"TimeoutWithoutItsValue",
                      {RFQUERY_PATH, "{port}", "--timeout"},
                      2,
                      "Invalid timeout - give milliseconds from 1 to 600000 after --timeout\n",
                      ""},
        test::Refusal{"TimeoutOutOfRange",
                      {RFQUERY_PATH, "{port}", "--timeout=600001"},
                      2,
                      "Invalid timeout 600001 - give milliseconds from 1 to 600000\n",
                      ""},
        test::Refusal{"GuardTimeMissing",
                      {RFSEND_PATH, "{port}", "3", "atid", "--guard-time"},
                      2,
                      "Invalid guard time - give milliseconds from 2 to 3300 "
                      "after --guard-time\n",
                      ""},
        test::Refusal{"GuardTimeBelowTheModules",
                      {RFQUERY_PATH, "--guard-time", "1", "{port}"},
                      2,
                      "Invalid guard time 1 - give milliseconds from 2 to 3300\n",
                      ""},
        test::Refusal{"GuardTimeAboveTheModules",
                      {RFCONFIG_PATH, "--guard-time=3301", "{port}", "1", "2", "3", "3"},
                      2,
                      "Invalid guard time 3301 - give milliseconds from 2 to 3300\n",
                      ""},
        test::Refusal{"GuardTimeNotANumber",
                      {RFQUERY_PATH, "--guard-time=1s", "{port}"},
                      2,
                      "Invalid guard time 1s - give milliseconds from 2 to 3300\n",
                      ""},
        test::Refusal{"LockWaitMissing",
                      {RFSEND_PATH, "{port}", "3", "atid", "--lock-wait"},
                      2,
                      "Invalid lock wait - give seconds from 0 to 3600 after --lock-wait\n",
                      ""},
        test::Refusal{"LockWaitAboveAnHour",
                      {RFQUERY_PATH, "--lock-wait", "3601", "{port}"},
                      2,
                      "Invalid lock wait 3601 - give seconds from 0 to 3600\n",
                      ""},
        test::Refusal{"LockWaitBelowNothing",
                      {RFCONFIG_PATH, "--lock-wait=-1", "{port}", "1", "2", "3", "3"},
                      2,
                      "Invalid lock wait -1 - give seconds from 0 to 3600\n",
                      ""},
        test::Refusal{"LockWaitNotANumber",
                      {RFQUERY_PATH, "--lock-wait=2m", "{port}"},
                      2,
                      "Invalid lock wait 2m - give seconds from 0 to 3600\n",
                      ""},
        test::Refusal{"TimeoutAfterDoubleDashIsAnArgument",
                      {RFQUERY_PATH, "{port}", "--", "--timeout=5"},
                      2,
                      "Unknown speed_mode --timeout=5" + speeds_allowed,
                      ""}),
    test::ByName());

class MaskedArguments : public testing::TestWithParam<test::Refusal> {};

// A key can end up in a message when an order slips into the place of another argument, so the
// cases put one where the port, the speed mode or the timeout belongs.
TEST_P(MaskedArguments, ShowNoKeyInTheMessage) { expect_tool_refusal(GetParam()); }

// Only the value is hidden, with one star for each character: atky11223344 shows eight stars and
// ATNKaabb four. The letters before it stay in the case they were typed in, and the case of the
// letters does not matter for recognising them, as aTkY1234 shows.
INSTANTIATE_TEST_SUITE_P(
    Messages, MaskedArguments,
    testing::Values(
        test::Refusal{"SpeedMode",
                      {RFSEND_PATH, "{port}", "atky11223344", "atid"},
                      2,
                      "Unknown speed_mode atky********" + speeds_allowed,
                      ""},
        test::Refusal{"Port",
                      {RFSEND_PATH, "ATNKaabb", "3", "atid"},
                      2,
                      "Unknown port ATNK**** - allowed ports: S0 S1 USB0 USB1, or a device path\n",
                      ""},
        test::Refusal{"Timeout",
                      {RFSEND_PATH, "--timeout", "atky99", "{port}", "3", "atid"},
                      2,
                      "Invalid timeout atky** - give milliseconds from 1 to 600000\n",
                      ""},
        test::Refusal{"TimeoutWithEquals",
                      {RFSEND_PATH, "--timeout=aTkY1234", "{port}", "3", "atid"},
                      2,
                      "Invalid timeout aTkY**** - give milliseconds from 1 to 600000\n",
                      ""}),
    test::ByName());

// The warning repeats the timeout as given, so this text fits only runs with --timeout 999, the
// largest value below the 1000 ms it names.
const std::string short_timeout_warning = "Warning: --timeout 999 is shorter than the module's "
                                          "usual guard time of 1000 ms: only the wait "
                                          "for its answer to +++ lasts longer, 2200 ms\n";

TEST(ShortTimeout, GetsOneWarningLineBeforeTheRun) {
  Emulator module; // its "OK" to "+++" comes after the timeout, and in time all the same
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--wait", "--timeout", "999", module.port(), "3"});
  EXPECT_EQ(run.status, 0);
  // The warning stands before the transcript, and the transcript itself is the same as in a run
  // without a short timeout.
  EXPECT_EQ(run.err, short_timeout_warning + test::factory_transcript + "OK\n");
}

// The other side of the limit: 1000 is not shorter than the guard time of 1000 ms, so the
// transcript must come without a line before it.
TEST(ShortTimeout, OfTheGuardTimeItselfGetsNoWarning) {
  Emulator module;
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--timeout=1000", "-w", module.port(), "3"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, test::factory_transcript + "OK\n");
}

// The same 999 that earns a warning in a valid run must add nothing here: the refusal of the port
// is the whole message. It also shows that port names are matched by case, as USB0 is allowed and
// usb0 is not.
TEST(ShortTimeout, IsNoWarningBesideAUsageError) {
  test::expect_refusal(RFQUERY_PATH, {"UnknownPort",
                                      {"usb0", "--timeout", "999"},
                                      2,
                                      "Unknown port usb0 - allowed ports: S0 S1 USB0 USB1, or a "
                                      "device path\n",
                                      ""});
}

TEST(ShortTimeout, IsWarnedOfWithoutWaitToo) {
  Emulator module;
  const test::RunResult run =
      run_program({RFSEND_PATH, module.port(), "3", "atid", "--timeout", "999"});
  EXPECT_EQ(run.status, 0);
  // The warning does not depend on --wait. The line ends count as well: the order is shown with a
  // carriage return before its newline, while +++ and atcn are shown with a newline alone.
  EXPECT_EQ(run.err, short_timeout_warning + "+++\nOK\natid\r\n3332\natcn\nOK\n");
}

} // namespace
