// Where a run goes wrong on a real line: fast answers, stale bytes, back-to-back runs, answers
// of odd shapes, a hang-up at the end, and an output that cannot be written.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/emulator.h"
#include "support/expected_transcripts.h"
#include "support/json_parse.h"
#include "support/param_name.h"
#include "support/stand_in.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::Json;
using test::run_program;
using test::with_port;

// rfquery's nine answers from a factory-fresh module, as --json gives them.
const std::map<std::string, std::string> factory_values = {
    {"id", "3332"}, {"my", "0"}, {"bd", "3"}, {"sl", "4086D1E5"}, {"sh", "13A200"},
    {"ch", "C"},    {"ni", " "}, {"ee", "0"}, {"pl", "4"}};

void expect_factory_json(const std::string& out, const std::string& ni = " ") {
  const std::optional<Json> json = test::JsonReader::parse(out);
  ASSERT_TRUE(json.has_value()) << out;
  std::map<std::string, std::string> expected = factory_values;
  expected["ni"] = ni;
  ASSERT_EQ(json->members.size(), expected.size()) << out;
  for (const auto& [key, value] : expected) {
    ASSERT_EQ(json->members.count(key), 1U) << key;
    EXPECT_EQ(json->members.at(key).text, value) << key << " in " << out;
  }
}

struct OrderCase {
  const char* name;
  std::vector<std::string> argv;
  std::string transcript;
};

std::vector<std::string> many_orders() {
  std::vector<std::string> argv = {RFSEND_PATH, "--wait", "{port}", "3"};
  argv.insert(argv.end(), 100, "at");
  return argv;
}

std::string many_answers() {
  std::string transcript = "+++\nOK\n";
  for (int i = 0; i < 100; ++i)
    transcript += "at\r\nOK\n";
  return transcript + "atcn\nOK\n";
}

class TranscriptOrder : public testing::TestWithParam<OrderCase> {};

// An answer that comes at once never shows before the line's echo.
TEST_P(TranscriptOrder, ShowsEachEchoBeforeItsAnswer) {
  rfsim::Settings settings;
  settings.answer_delay = std::chrono::milliseconds(0);
  for (int run_number = 0; run_number < 3; ++run_number) {
    Emulator module(settings);
    const test::RunResult run = run_program(with_port(GetParam().argv, module.port()));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(test::transcript_is(run.err, GetParam().transcript)) << "run " << run_number;
  }
}

INSTANTIATE_TEST_SUITE_P(
    AnswerDelay0, TranscriptOrder,
    testing::Values(OrderCase{"RfqueryWait",
                              {RFQUERY_PATH, "--wait", "{port}", "3"},
                              test::factory_transcript + "OK\n"},
                    OrderCase{
                        "RfqueryFixed", {RFQUERY_PATH, "{port}", "3"}, test::factory_transcript},
                    OrderCase{"RfsendWaitManyOrders", many_orders(), many_answers()}),
    test::ByName());

struct StaleCase {
  const char* name;
  std::string waiting;
};

class StaleBytes : public testing::TestWithParam<StaleCase> {};

TEST_P(StaleBytes, AreNotTakenForTheAnswerToPlusUnderWait) {
  test::Play play;
  play.waiting = GetParam().waiting;
  test::StandIn module(play);
  const test::RunResult run = run_program({RFQUERY_PATH, "--json", module.port(), "3"});
  EXPECT_EQ(run.status, 0) << run.err;
  expect_factory_json(run.out);
  EXPECT_EQ(module.wire(),
            "+++atid\r\natmy\r\natbd\r\natsl\r\natsh\r\natch\r\natni\r\natee\r\natpl\r\natcn\r");
  EXPECT_FALSE(module.in_command_mode());
}

INSTANTIATE_TEST_SUITE_P(
    Waiting, StaleBytes,
    testing::Values(StaleCase{"OneStrayByte", "x"},
                    // Radio traffic, then the "OK" to the atcn of an earlier run.
                    StaleCase{"AnOkBehindRadioData", std::string(3000, 'd') + "\rOK\r"}),
    test::ByName());

TEST(StaleBytes, FixedDelayRunsStillShowWhatWasWaiting) {
  test::Play play;
  play.waiting = "hello\r";
  test::StandIn module(play);
  const test::RunResult run = run_program({RFQUERY_PATH, module.port(), "3"});
  EXPECT_EQ(run.status, 0);
  // They show as the run starts: the echo of "+++" may fall among them.
  std::string waiting_shown = run.err;
  const std::size_t echo = waiting_shown.find("+++\n");
  ASSERT_NE(echo, std::string::npos) << run.err;
  waiting_shown.erase(echo, 4);
  EXPECT_NE(waiting_shown.find("hello\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("atid:3332\n"), std::string::npos) << run.err;
}

// The module takes "+++" only after a guard time of silence; the second run starts right
// after the first one's atcn, well inside it. The module's guard time is longer than the
// tools' usual second: the first run learns it (its "OK" came later, as the first line, and
// the run reads GT), and the second run waits out the rest of it before its one "+++".
TEST(BackToBack, ASecondRunUnderWaitStillReachesTheModule) {
  rfsim::Settings settings;
  settings.gt_ms = 2000;
  Emulator module(settings);
  // The runs' records in a folder of the test's own: a record that another user's run left in
  // the system's lock directory for the same pseudo-terminal would keep this user's out.
  const std::filesystem::path records =
      testing::TempDir() + "rftools-back-to-back-" + std::to_string(getpid());
  std::filesystem::create_directories(records);
  test::RunOptions options;
  options.env = {"RFTOOLS_LOCK_DIR=" + records.string()};
  const test::RunResult first = run_program(
      {RFCONFIG_PATH, "--wait", "--timeout", "3000", module.port(), "1234", "1", "2", "3", "3"},
      options);
  const test::RunResult second = run_program(
      {RFSEND_PATH, "--json", "--timeout", "3000", module.port(), "3", "atnikitchen"}, options);
  std::filesystem::remove_all(records);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, "[{\"order\":\"atnikitchen\",\"reply\":\"OK\"}]\n");
  EXPECT_EQ(second.err, "+++\nOK\natnikitchen\r\nOK\natcn\nOK\n");
  EXPECT_EQ(module->value("NI"), "kitchen");
  EXPECT_EQ(module->value("ID"), "1234");
  EXPECT_FALSE(module->in_command_mode());
  // The second run's "+++" came after the module's guard time of silence.
  const std::vector<rfsim::Chunk> chunks = module.chunks();
  std::vector<std::size_t> pluses;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    if (chunks[i].bytes == "+++") pluses.push_back(i);
  }
  ASSERT_EQ(pluses.size(), 2U) << module.wire();
  EXPECT_GE(test::gaps_ms(chunks)[pluses[1] - 1], test::min_guard_ms);
}

struct ShapeCase {
  const char* name;
  std::string (*reshape)(const std::string& bytes);
  std::chrono::microseconds byte_time;
};

std::string replace_cr(const std::string& bytes, const std::string& by) {
  std::string shaped;
  for (const char byte : bytes)
    shaped += byte == '\r' ? by : std::string(1, byte);
  return shaped;
}

constexpr std::chrono::microseconds at_9600{1042};
constexpr std::chrono::microseconds at_once{0};

class AnswerShape : public testing::TestWithParam<ShapeCase> {};

// An extra line must not shift the later answers onto the wrong parameters.
TEST_P(AnswerShape, EachLineGetsItsOwnAnswer) {
  test::Play play;
  play.reshape = GetParam().reshape;
  play.byte_time = GetParam().byte_time;
  play.settings.ni = "TWENTY CHARACTERS 20"; // the longest answer: the most time to take it
  test::StandIn module(play);
  const test::RunResult run = run_program({RFQUERY_PATH, "--json", module.port(), "3"});
  EXPECT_EQ(run.status, 0) << run.err;
  expect_factory_json(run.out, play.settings.ni);
  EXPECT_FALSE(module.in_command_mode());
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, AnswerShape,
    testing::Values(ShapeCase{"CrLf",
                              [](const std::string& bytes) { return replace_cr(bytes, "\r\n"); },
                              at_9600},
                    ShapeCase{"DoubledCr",
                              [](const std::string& bytes) { return replace_cr(bytes, "\r\r"); },
                              at_9600},
                    ShapeCase{"AnsweredTwice",
                              [](const std::string& bytes) { return bytes + bytes; }, at_once}),
    test::ByName());

TEST(AtcnAnswer, AnErrorToAtcnIsAnErrorAnswerWithItsJson) {
  rfsim::Settings settings;
  settings.error_command = "CN";
  Emulator module(settings);
  const test::RunResult run = run_program({RFQUERY_PATH, "--json", module.port(), "3"});
  EXPECT_EQ(run.status, 3);
  expect_factory_json(run.out);
  EXPECT_TRUE(run.err.size() > 6 && run.err.substr(run.err.size() - 6) == "ERROR\n") << run.err;
  EXPECT_EQ(run.err.find("No answer"), std::string::npos) << run.err;
  EXPECT_LT(run.seconds, 2.5) << "no wait for an OK after the ERROR";
}

struct HangUpCase {
  const char* name;
  std::vector<std::string> argv;
};

class HangUpAtAtcn : public testing::TestWithParam<HangUpCase> {};

// The line goes as atcn goes out: every tool says so once, and ends with 255.
TEST_P(HangUpAtAtcn, IsALostLineWithOneMessage) {
  test::Play play;
  play.hang_up_at = "atcn\r";
  test::StandIn module(play);
  const test::RunResult run = run_program(with_port(GetParam().argv, module.port()));
  EXPECT_EQ(run.status, 255) << run.err;
  const std::string lost = "Lost the serial port " + module.port() + " - the device hung up\n";
  const std::size_t at = run.err.find(lost);
  ASSERT_NE(at, std::string::npos) << run.err;
  EXPECT_EQ(run.err.substr(at), lost) << "the last line, and the only message";
  EXPECT_EQ(run.err.find("No answer"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Tools, HangUpAtAtcn,
    testing::Values(HangUpCase{"Rfquery", {RFQUERY_PATH, "{port}", "3"}},
                    HangUpCase{"Rfconfig", {RFCONFIG_PATH, "{port}", "1", "2", "3", "3", "3"}},
                    HangUpCase{"Rfsend", {RFSEND_PATH, "{port}", "3", "atid"}},
                    HangUpCase{"RfqueryWait", {RFQUERY_PATH, "--json", "{port}", "3"}},
                    HangUpCase{"RfsendWait", {RFSEND_PATH, "--wait", "{port}", "3", "atid"}}),
    test::ByName());

TEST(AutoSpeed, AShortTimeoutStillFindsTheModuleAtItsOwnSpeed) {
  Emulator module; // 9600 bit/s, guard time 1 s: far longer than the timeout
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--json", "--timeout", "200", module.port(), "auto"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Found the module at 9600 bit/s (speed_mode 3)\n"), std::string::npos)
      << run.err;
  expect_factory_json(run.out);
}

// Every try says its speed, the first too: the terminal is never blank while one waits.
TEST(AutoSpeed, SaysWhichSpeedItTriesFromTheFirst) {
  rfsim::Settings settings;
  settings.bd = 7;
  Emulator module(settings);
  const test::RunResult run = run_program({RFSEND_PATH, module.port(), "auto", "atbd"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "Trying 9600 bit/s\n+++\nTrying 115200 bit/s\n+++\nOK\n"
                     "Found the module at 115200 bit/s "
                     "(speed_mode 7)\natbd\r\n7\natcn\nOK\n");
}

struct OutputCase {
  const char* name;
  std::string redirection; // of the tool's standard output, in bash
  std::string reason;
};

class UnwritableOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(UnwritableOutput, EndsWith255AfterLeavingCommandMode) {
  Emulator module;
  const test::RunResult run =
      run_program({"/bin/bash", "-c", "\"$0\" \"$@\" " + GetParam().redirection, RFQUERY_PATH,
                   "--json", module.port(), "3"});
  EXPECT_EQ(run.status, 255) << run.err;
  const std::string message = "Unable to write the output - " + GetParam().reason + "\n";
  ASSERT_GE(run.err.size(), message.size()) << run.err;
  EXPECT_EQ(run.err.substr(run.err.size() - message.size()), message) << run.err;
  EXPECT_TRUE(module.wire().ends_with("atcn\r")) << module.wire();
  EXPECT_FALSE(module->in_command_mode());
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, UnwritableOutput,
    testing::Values(OutputCase{"DeviceFull", ">/dev/full", "No space left on device"},
                    // The run is over long before the JSON comes.
                    OutputCase{"ClosedPipe", "| true; exit ${PIPESTATUS[0]}", "Broken pipe"}),
    test::ByName());

} // namespace
