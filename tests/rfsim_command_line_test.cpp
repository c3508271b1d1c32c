// rfsim's command line: options anywhere, in both value forms, help and version anywhere.

#include <gtest/gtest.h>

#include <functional>

#include "rfsim/options.h"
#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

using namespace std::chrono_literals;

// Checks rfsim's option parser at two levels: directly, through a helper that turns a list of
// strings into a C argument vector, and through the built program, for what only a process shows:
// its output streams and exit status. Two tables drive the direct tests, one of lines that must
// parse, with a condition on the result, and one of lines that must fail, with the exact message.
// The helper owns the argument strings and they die when it returns, so whatever the parser keeps
// in options or error has to be a copy.
bool parse(std::vector<std::string> args, rfsim::Options& options, std::string& error) {
  // The program name takes the first place, as in main. It goes in before any pointer is taken,
  // because inserting moves the strings and would leave earlier pointers dangling.
  args.insert(args.begin(), "rfsim");
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  // A C argument vector ends in a null pointer that the count leaves out: for "--bd 5" the count
  // is 3 and the vector holds 4 pointers.
  argv.push_back(nullptr);
  return rfsim::parse_options(static_cast<int>(args.size()), argv.data(), options, error);
}

// A line that must parse. The condition looks only at the fields its case is about, so a new
// option does not touch the other cases.
struct Accepted {
  const char* name;
  std::vector<std::string> args;
  // A std::function, since each lambda in the table has a type of its own.
  std::function<bool(const rfsim::Options&)> holds;
};

class RfsimOptions : public testing::TestWithParam<Accepted> {};

TEST_P(RfsimOptions, AreTakenInEitherFormAndInAnyOrder) {
  rfsim::Options options;
  std::string error;
  // Stops the test on failure, so the condition is not tried on options that were only partly
  // filled in; the parser's message is shown instead.
  ASSERT_TRUE(parse(GetParam().args, options, error)) << error;
  EXPECT_TRUE(GetParam().holds(options));
}

// Help and version win over the rest of the line: "--bd 9 -h" parses although 9 is out of range,
// so a bad value must not end parsing before a later -h has been seen. In these cases only the
// help or version flag is checked.
INSTANTIATE_TEST_SUITE_P(
    Lines, RfsimOptions,
    testing::Values(
        Accepted{"Defaults",
                 {},
                 [](const rfsim::Options& o) {
                   // The empty line pins the defaults; changing one of them in the simulator means
                   // changing it here too.
                   const rfsim::Settings& s = o.settings;
                   return s.bd == 3 && s.wire_time && s.remote_data.empty() && s.nodes == 0 &&
                          s.ap == 0 && !o.help && !o.version && o.link.empty() && o.log.empty() &&
                          s.radio_delay == 30ms && s.unreachable.empty() &&
                          s.adapter_latency == 0ms && !o.daemon && s.seed == 1 &&
                          s.radio_loss_percent == 0 && s.receive_buffer == 202;
                 }},
        Accepted{"Limits",
                 {"--radio-loss", "100", "--seed=4294967295", "--receive-buffer", "0"},
                 [](const rfsim::Options& o) {
                   // Both ends of the ranges are included. The seed is the largest 32-bit unsigned
                   // value, which would not fit in a signed int, and a receive buffer of 0 means
                   // no limit.
                   const rfsim::Settings& s = o.settings;
                   return s.radio_loss_percent == 100 && s.seed == 4294967295U &&
                          s.receive_buffer == 0;
                 }},
        Accepted{"Network",
                 {"--unreachable=5,1,5", "--nodes", "5", "--radio-delay", "5"},
                 [](const rfsim::Options& o) {
                   // --unreachable comes before --nodes here, so its numbers can be held against
                   // the node count only after the whole line is read. Node 5 of 5 is still
                   // allowed, and the list keeps its order and its duplicate. 5 ms is the shortest
                   // radio delay taken.
                   const rfsim::Settings& s = o.settings;
                   return s.nodes == 5 && s.radio_delay == 5ms &&
                          s.unreachable == std::vector<int>{5, 1, 5};
                 }},
        Accepted{"Equals",
                 {"--bd=7", "--ni=Roof top", "--link=/tmp/m"},
                 [](const rfsim::Options& o) {
                   // The value is everything after the equals sign, so the space in "Roof top"
                   // belongs to it.
                   return o.settings.bd == 7 && o.settings.ni == "Roof top" && o.link == "/tmp/m";
                 }},
        Accepted{"Separate",
                 {"--bd", "7", "--gt", "50", "--ct", "20", "--log", "f"},
                 [](const rfsim::Options& o) {
                   return o.settings.bd == 7 && o.settings.gt_ms == 50 && o.settings.ct == 20 &&
                          o.log == "f";
                 }},
        Accepted{
            "NewOptions",
            {"--nodes", "20", "--ap=2", "--no-wire-time", "--remote-data", "hi\r\n", "--every=5"},
            [](const rfsim::Options& o) {
              // Mixes both value forms with a flag that takes none. The CR LF in the remote data
              // has to come through unchanged, and --every is read as milliseconds.
              const rfsim::Settings& s = o.settings;
              return s.nodes == 20 && s.ap == 2 && !s.wire_time && s.remote_data == "hi\r\n" &&
                     s.remote_every == 5ms;
            }},
        Accepted{"ThousandNodes",
                 {"--nodes", "1000", "--unreachable", "1000,999"},
                 [](const rfsim::Options& o) {
                   // The highest node count, with the highest node in the list: 1000 is a valid
                   // node number, so nodes count from 1.
                   return o.settings.nodes == 1000 &&
                          o.settings.unreachable == std::vector<int>{1000, 999};
                 }},
        Accepted{
            "AdapterAndDaemon",
            {"--adapter-latency=16", "--daemon"},
            [](const rfsim::Options& o) { return o.settings.adapter_latency == 16ms && o.daemon; }},
        // --every may come before --remote-data.
        Accepted{"EveryFirst",
                 {"--every", "250", "--remote-data=x"},
                 [](const rfsim::Options& o) { return o.settings.remote_every == 250ms; }},
        Accepted{"Faults",
                 {"--answer-delay=0", "--error-on", "my", "--silent-after=3", "--strict-lf"},
                 [](const rfsim::Options& o) {
                   // An answer delay of 0 is a real setting, unlike --every, where 0 is refused.
                   const rfsim::Settings& s = o.settings;
                   return s.answer_delay == 0ms && s.error_command == "my" && s.answer_limit == 3 &&
                          s.strict_lf;
                 }},
        // A unique beginning of a long name is that option, as GNU tools take it.
        Accepted{
            "Abbreviated",
            {"--strict", "--nod=4"},
            [](const rfsim::Options& o) { return o.settings.strict_lf && o.settings.nodes == 4; }},
        Accepted{"HelpAfterABadValue",
                 {"--bd", "9", "-h"},
                 [](const rfsim::Options& o) { return o.help; }},
        Accepted{"VersionAnywhere",
                 {"--nodes=2", "--version", "--ap", "1"},
                 [](const rfsim::Options& o) { return o.version; }},
        Accepted{"ShortVersion", {"-V"}, [](const rfsim::Options& o) { return o.version; }}),
    test::ByName());

// A line that must fail. The message is compared whole and has no "rfsim: " in front, which
// appears only when the program prints it.
struct Refused {
  const char* name;
  std::vector<std::string> args;
  std::string error;
};

class RfsimRefusesOption : public testing::TestWithParam<Refused> {};

// The text is checked as well as the failure, so a line refused for the wrong reason does not
// pass.
TEST_P(RfsimRefusesOption, WithOneLineNamingWhatIsWrong) {
  rfsim::Options options;
  std::string error;
  EXPECT_FALSE(parse(GetParam().args, options, error));
  EXPECT_EQ(error, GetParam().error);
}

// Many values sit one step outside a range: 8 for --bd, 1001 for --nodes, 4 for --radio-delay, 101
// bytes of remote data. An empty value ("--gt=") gets the range message, a missing one "needs a
// value". "--seed -1" takes -1 as the value, not as an option. "--n" could begin --ni, --nodes or
// --no-wire-time, hence ambiguous. Two rules span options: --every needs --remote-data, and with
// --nodes 3 the list "2,4" is refused for node 4, the first beyond the count.
INSTANTIATE_TEST_SUITE_P(
    Lines, RfsimRefusesOption,
    testing::Values(
        Refused{"BdEquals", {"--bd=8"}, "--bd takes a speed mode from 0 to 7, not '8'"},
        Refused{"EmptyValue", {"--gt="}, "--gt takes a guard time from 2 to 3300 ms, not ''"},
        Refused{"Nodes",
                {"--nodes", "1001"},
                "--nodes takes a number of nodes from 0 to 1000, not '1001'"},
        Refused{"Ap", {"--ap", "3"}, "--ap takes an API mode from 0 to 2, not '3'"},
        Refused{"RadioLoss",
                {"--radio-loss", "101"},
                "--radio-loss takes a share of frames lost from 0 to 100 (percent), not '101'"},
        Refused{"RadioLossFraction",
                {"--radio-loss=2.5"},
                "--radio-loss takes a share of frames lost from 0 to 100 (percent), not '2.5'"},
        Refused{"Seed", {"--seed", "-1"}, "--seed takes a number from 0 to 4294967295, not '-1'"},
        Refused{"ReceiveBuffer",
                {"--receive-buffer", "65537"},
                "--receive-buffer takes a buffer size from 0 to 65536 bytes (0: no limit), not "
                "'65537'"},
        Refused{
            "Every", {"--remote-data=x", "--every", "0"}, "--every takes 1 to 600000 ms, not '0'"},
        Refused{"EveryAlone", {"--every", "10"}, "--every needs --remote-data"},
        Refused{"RemoteDataEmpty", {"--remote-data="}, "--remote-data takes 1 to 100 bytes"},
        Refused{"RemoteDataLong",
                {"--remote-data", std::string(101, 'x')},
                "--remote-data takes 1 to 100 bytes"},
        Refused{"Missing", {"--nodes"}, "--nodes needs a value"},
        Refused{"RadioDelay", {"--radio-delay=4"}, "--radio-delay takes 5 to 10000 ms, not '4'"},
        Refused{"UnreachableEmpty",
                {"--nodes=3", "--unreachable", "1,,2"},
                "--unreachable takes node numbers from 1 to 1000 separated by commas, not '1,,2'"},
        Refused{"UnreachableZero",
                {"--nodes=3", "--unreachable", "0"},
                "--unreachable takes node numbers from 1 to 1000 separated by commas, not '0'"},
        Refused{"UnreachableTrailingComma",
                {"--nodes=3", "--unreachable", "2,"},
                "--unreachable takes node numbers from 1 to 1000 separated by commas, not '2,'"},
        Refused{"UnreachableBeyondNodes",
                {"--unreachable", "2,4", "--nodes", "3"},
                "--unreachable names node 4, but --nodes is 3"},
        Refused{"FlagWithValue", {"--no-wire-time=1"}, "--no-wire-time takes no value"},
        Refused{"AdapterLatency",
                {"--adapter-latency", "256"},
                "--adapter-latency takes a latency timer from 0 to 255 ms, not '256'"},
        Refused{"DaemonWithValue", {"--daemon=yes"}, "--daemon takes no value"},
        Refused{"Unknown", {"--speed=3"}, "unknown option --speed (see rfsim --help)"},
        Refused{"UnknownShort", {"-x"}, "unknown option -x (see rfsim --help)"},
        Refused{"Ambiguous", {"--n", "3"}, "option --n is ambiguous (see rfsim --help)"},
        Refused{"Argument", {"--bd", "3", "port"}, "unexpected argument 'port' (see rfsim --help)"},
        Refused{"AfterDashDash", {"--", "--bd"}, "unexpected argument '--bd' (see rfsim --help)"},
        // The first fault is the one named.
        Refused{
            "First", {"--ap", "5", "--bd", "9"}, "--ap takes an API mode from 0 to 2, not '5'"}),
    test::ByName());

// A parser that keeps its place in process-wide state, as getopt does in optind, has to start over
// on each call; otherwise the second round would skip arguments. The other direct tests rely on
// this too when they share a process.
TEST(RfsimOptions, ParseTwiceInOneProcess) {
  for (int i = 0; i < 2; ++i) {
    // Made anew in each round, so a 5 left from the first cannot make the second pass.
    rfsim::Options options;
    std::string error;
    EXPECT_TRUE(parse({"--bd", "5"}, options, error)) << error;
    EXPECT_EQ(options.settings.bd, 5);
  }
}

TEST(RfsimProgramLine, HelpListsEveryOptionOnStandardOutput) {
  // The third line has a bad value before --help and must still print the help with status 0, as
  // in the direct tests, but here through the whole program.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"--bd=9", "--help"}}) {
    std::vector<std::string> argv = {RFSIM_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const test::RunResult run = test::run_program(argv);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Each entry pairs an option with the name of its value, as the help spells them. They are
    // looked for anywhere in the text, so order and layout are free, but an option added to rfsim
    // is checked only once it is added here.
    for (const char* option : {"--bd MODE",
                               "--gt MS",
                               "--ct DS",
                               "--ni TEXT",
                               "--strict-lf",
                               "--link PATH",
                               "--log FILE",
                               "--answer-delay MS",
                               "--error-on CMD",
                               "--silent-after N",
                               "--no-wire-time",
                               "--remote-data TEXT",
                               "--every MS",
                               "--nodes N",
                               "--ap MODE",
                               "--radio-delay MS",
                               "--unreachable LIST",
                               "--adapter-latency MS",
                               "--radio-loss PCT",
                               "--seed N",
                               "--receive-buffer BYTES",
                               "--daemon",
                               "-h, --help",
                               "-V, --version",
                               "Exit status"}) {
      EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
  }
}

// Asking for the version is a success, and its text goes to standard output; a bad line gives
// status 2 and leaves standard output empty, so a script that captures the output never takes an
// error for a result.
TEST(RfsimProgramLine, VersionAnywhereAndStatus2ForABadLine) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--version"}, {"-V"}, {"--nodes", "3", "-V"}}) {
    std::vector<std::string> argv = {RFSIM_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const test::RunResult run = test::run_program(argv);
    EXPECT_EQ(run.status, 0);
    // Compared whole, so nothing may be printed before or after the version line.
    EXPECT_EQ(run.out, std::string("rfsim ") + RFTOOLS_VERSION + "\n");
  }
  const test::RunResult bad = test::run_program({RFSIM_PATH, "--ap=9"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  // The program puts its name before the parser's message and a line feed after it, and adds no
  // usage text.
  EXPECT_EQ(bad.err, "rfsim: --ap takes an API mode from 0 to 2, not '9'\n");
}

} // namespace
