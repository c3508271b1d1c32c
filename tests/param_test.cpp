// rfquery --param LIST: the parameters it reads in place of the nine, and the lists it refuses.

#include <gtest/gtest.h>

#include <thread>

#include "support/emulator.h"
#include "support/expected_transcripts.h"
#include "support/json_tool.h"
#include "support/param_name.h"
#include "support/refusal.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;

// Names reach the wire, the transcript and the JSON keys in lower case however they were typed,
// and in the order of the list: DL goes out as atdl and comes back under dl. A refused read does
// not stop the run: ee answers ERROR, yet atcn still follows and closes command mode.
TEST(Param, ReadsTheGivenParametersInTheirOrderWithTheUsualLabelsAndKeys) {
  rfsim::Settings settings;
  settings.error_command = "EE"; // a read the module refuses: it answers ERROR
  Emulator module(settings);
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--json", "--param", "id,DL,dh,Vr,ee", module.port(), "3"});
  // The ERROR to atee alone makes this 3; the runs below in which every read gets a value exit
  // with 0.
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "+++\nOK\natid:3332\natdl:0\natdh:0\natvr:10EF\natee:ERROR\nOK\n");
  // The last line ends in a CR alone. The module leaves command mode at that CR, so a line feed
  // after it would go out over the radio as data.
  EXPECT_EQ(module.wire(), "+++atid\r\natdl\r\natdh\r\natvr\r\natee\r\natcn\r");
  // A refused read keeps its key, with null for the value, so a reader can tell it from a
  // parameter that was not asked for.
  EXPECT_EQ(run.out, "{\"id\":\"3332\",\"dl\":\"0\",\"dh\":\"0\",\"vr\":\"10EF\",\"ee\":null}\n");
  EXPECT_TRUE(test::parses_with_json_tool(run.out));
}

TEST(Param, TakesFixedDelaysAndTheShortFormToo) {
  Emulator module;
  const test::RunResult run = run_program({RFQUERY_PATH, module.port(), "-pmy", "3"});
  EXPECT_EQ(run.status, 0);
  // With neither -w nor --json the transcript stops at the last value: the OK to atcn is not in
  // it, as it is in the runs that wait.
  EXPECT_TRUE(test::paced_transcript_is(run.err, "+++\nOK\natmy:0\n"));
  EXPECT_EQ(module.wire(), "+++atmy\r\natcn\r\n");
  const std::vector<double> gaps = test::gaps_ms(module.chunks());
  // Three writes leave two gaps: from +++ to atmy at least the guard time, from atmy to atcn at
  // least the pacing delay. The count is asserted first because the indexing below would run past
  // the end of a shorter vector.
  ASSERT_EQ(gaps.size(), 2U);
  EXPECT_GE(gaps[0], test::min_guard_ms);
  EXPECT_GE(gaps[1], test::min_pacing_ms);
}

// Both programs talk to one emulator, which keeps what the first run set. ABCD must come back as
// dl and 2 as my, so a mix-up of the two would show.
TEST(Param, ReadsBackTheDestinationThatRfconfigSet) {
  Emulator module;
  const test::RunResult set =
      run_program({RFCONFIG_PATH, "--wait", module.port(), "1", "2", "ABCD", "3", "3"});
  ASSERT_EQ(set.status, 0) << set.err;
  // The module takes "+++" only after its guard time (1 s) of silence.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const test::RunResult read = run_program({RFQUERY_PATH, "-w", "-p", "dl,my", module.port(), "3"});
  EXPECT_EQ(read.status, 0);
  EXPECT_EQ(read.err, "+++\nOK\natdl:ABCD\natmy:2\nOK\n");
}

// The parameters whose second character is a digit are parameters like any other: the I/O
// lines, the AES and association settings, the PWM outputs.
TEST(Param, ReadsTheParametersWithADigit) {
  Emulator module;
  const test::RunResult run =
      run_program({RFQUERY_PATH, "-w", "--param", "id,d5,P0,a1,d0,d8,a2,p1", module.port(), "3"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(module.wire(),
            "+++atid\r\natd5\r\natp0\r\nata1\r\natd0\r\natd8\r\nata2\r\natp1\r\natcn\r");
  // Only the first three values are compared; the other five reads are covered by the wire and the
  // exit status. The leading line feed ties the match to the start of a line.
  EXPECT_NE(run.err.find("\natd5:1\natp0:1\nata1:0\n"), std::string::npos) << run.err;
}

// ba, bb, ... bz, ca, ...: none of them a command that acts (such as ac or cn).
// The first `count` of the module's parameters that a read may name, as a list.
std::string names(int count) {
  // The order counts: the refusal of 33 names below expects 'pt', which stands at index 32, right
  // after the 32 that are accepted. Entries must be two characters long, since the next test finds
  // them by position. The loop does not check its index, so count may be at most 44, the size of
  // this table.
  static constexpr const char* readable[] = {
      "ch", "id", "dh", "dl", "my", "mm", "rr", "rn", "nt", "no", "ce", "sc", "sd", "ee", "ni",
      "pl", "ca", "sm", "st", "sp", "dp", "so", "bd", "nb", "ro", "ap", "pr", "iu", "it", "ic",
      "ir", "ia", "pt", "rp", "ct", "gt", "cc", "sh", "sl", "hv", "vr", "db", "ec", "ea"};
  std::string list;
  for (int i = 0; i < count; ++i) {
    // The comma goes before each name but the first, so names(2) is "ch,id". A comma at the end
    // would make an empty entry, which is refused.
    list += i > 0 ? "," : "";
    list += readable[i];
  }
  return list;
}

// This is the longest list accepted; the ThirtyThree case below is one past it.
TEST(Param, TakesThirtyTwoParameters) {
  Emulator module;
  const test::RunResult run =
      run_program({RFQUERY_PATH, "-w", "-p", names(32), module.port(), "3"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::string wire = "+++";
  // A name and its comma take three characters, so name i starts at 3 * i: for i = 2, offset 6 of
  // "ch,id,dh,..." gives dh.
  for (int i = 0; i < 32; ++i)
    wire += "at" + names(32).substr(static_cast<std::size_t>(i) * 3, 2) + "\r\n";
  EXPECT_EQ(module.wire(), wire + "atcn\r");
}

// The common end of the messages for entries of the wrong shape. Entries of the right shape that
// cannot be read get other messages, so a case using this text also shows which check refused it.
const std::string two_letters =
    " in --param - give two characters each, a letter then a letter or a digit, such as "
    "id,dl,d5,vr\n";

class ParamRefuses : public testing::TestWithParam<test::Refusal> {};

TEST_P(ParamRefuses, AListWithABadEntryAndNamesTheEntry) {
  test::expect_refusal(RFQUERY_PATH, GetParam());
}

// An entry is quoted as it was typed, blanks and capitals included, though duplicates are found
// regardless of case: id,my,ID names 'ID'. When several entries are bad the first is named, as da
// is in da,fp,as,ed,is. The shape alone is not enough: d9 is a letter and a digit but no parameter
// to read. The entry atky1234 is shown as atky****, so that a key typed there by mistake does not
// end up in the message.
INSTANTIATE_TEST_SUITE_P(
    Lists, ParamRefuses,
    testing::Values(
        test::Refusal{
            "OneLetter", {"-p", "id,i", "{port}"}, 2, "Invalid parameter 'i'" + two_letters, ""},
        test::Refusal{"ThreeLetters",
                      {"{port}", "--param=idx"},
                      2,
                      "Invalid parameter 'idx'" + two_letters,
                      ""},
        test::Refusal{
            "ADigitFirst", {"-p", "0d", "{port}"}, 2, "Invalid parameter '0d'" + two_letters, ""},
        test::Refusal{
            "APercentSign", {"-p", "%v", "{port}"}, 2, "Invalid parameter '%v'" + two_letters, ""},
        test::Refusal{"ADigitCommandThatIsNoParameter",
                      {"-p", "id,d9", "{port}"},
                      2,
                      "Parameter 'd9' in --param is not a parameter of the module to read, such as "
                      "id,dl,dh,vr\n",
                      ""},
        test::Refusal{
            "NotALetter", {"-p", "i$", "{port}"}, 2, "Invalid parameter 'i$'" + two_letters, ""},
        test::Refusal{
            "WithTheAt", {"-p", "atid", "{port}"}, 2, "Invalid parameter 'atid'" + two_letters, ""},
        test::Refusal{
            "EmptyList", {"--param", "", "{port}"}, 2, "Invalid parameter ''" + two_letters, ""},
        test::Refusal{
            "EmptyEntry", {"-p", "id,,my", "{port}"}, 2, "Invalid parameter ''" + two_letters, ""},
        test::Refusal{
            "TrailingComma", {"-p", "id,", "{port}"}, 2, "Invalid parameter ''" + two_letters, ""},
        test::Refusal{
            "Blank", {"-p", "id, my", "{port}"}, 2, "Invalid parameter ' my'" + two_letters, ""},
        test::Refusal{"TwiceInAnotherCase",
                      {"-p", "id,my,ID", "{port}"},
                      2,
                      "Parameter 'ID' is given twice in --param\n",
                      ""},
        test::Refusal{"ACommandThatActs",
                      {"-p", "id,WR", "{port}"},
                      2,
                      "Parameter 'WR' in --param is a command that changes the module, not a "
                      "value to read\n",
                      ""},
        test::Refusal{"ForceDisassociation",
                      {"-p", "da,fp,as,ed,is", "{port}"},
                      2,
                      "Parameter 'da' in --param is a command that changes the module, not a "
                      "value to read\n",
                      ""},
        test::Refusal{"ACommandTheCatalogLacks",
                      {"-p", "id,cb", "{port}"},
                      2,
                      "Parameter 'cb' in --param is not a parameter of the module to read, such as "
                      "id,dl,dh,vr\n",
                      ""},
        test::Refusal{"TheKeyThatIsNeverShown",
                      {"-p", "Ky,id", "{port}"},
                      2,
                      "Parameter 'Ky' in --param is not a parameter of the module to read, such as "
                      "id,dl,dh,vr\n",
                      ""},
        test::Refusal{"ThirtyThree",
                      {"-p", names(33), "{port}"},
                      2,
                      "Too many parameters in --param at 'pt' - give at most 32\n",
                      ""},
        test::Refusal{"AKey",
                      {"-p", "id,atky1234", "{port}"},
                      2,
                      "Invalid parameter 'atky****'" + two_letters,
                      ""},
        test::Refusal{
            "Missing",
            {"{port}", "-p"},
            2,
            "Invalid parameter list - give two characters each, such as id,dl,d5,vr, after "
            "--param\n",
            ""}),
    test::ByName());

} // namespace
