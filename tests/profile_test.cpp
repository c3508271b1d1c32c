// Profiles end to end: rfquery --save, rfconfig --load, --check and their refusals, against the
// emulated module.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/emulator.h"
#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;

// The process id keeps test runs that share the temporary folder apart, and the name keeps the
// tests of one run apart. Only the path is made here, no file.
std::string scratch(const std::string& name) {
  return testing::TempDir() + "profile-" + std::to_string(getpid()) + "-" + name;
}

// A file that cannot be opened reads as empty text, so a save that wrote nothing shows up as a
// failed comparison in the test that called this.
std::string file_text(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The unnamed stream is closed at the end of the statement, so the text is on disk before the next
// program starts. Old content is replaced, not added to.
void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Goes with the runs that pass --api. The tests that talk in command mode take the default
// settings instead.
rfsim::Settings api_module() {
  rfsim::Settings settings;
  settings.ap = 1;
  return settings;
}

// Changes the first match only, and gives the text back unchanged when there is none, so `from`
// must be spelled exactly as rfquery writes it, blank after the colon included. The text is taken
// by value: the caller's copy stays as saved.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(Profile, SaveWritesTheIdentityAndEverySettingButTheKey) {
  Emulator module(api_module());
  const std::string path = scratch("save.json");
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--api", "--save", path, module.port(), "3"});
  // Standard output stays empty when the profile goes to a file; the answers to the queries, such
  // as athv:1744, are looked for on standard error further down.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  const std::string text = file_text(path);
  // rfind with position 0 can match only at the very start, so this checks how the file begins and
  // not merely that the text is somewhere in it.
  EXPECT_EQ(text.rfind("{\n  \"format\": \"rftools-profile\",\n  \"version\": 1,\n", 0), 0U)
      << text;
  // The search is over the whole text, so it shows that each member was saved with its value, but
  // not whether it is under identity or parameters.
  for (const char* member : {"\"hv\": \"1744\"", "\"vr\": \"10EF\"", "\"sh\": \"13A200\"",
                             "\"sl\": \"4086D1E5\"", "\"ch\": \"C\"", "\"ni\": \" \"",
                             "\"ia\": \"FFFFFFFFFFFFFFFF\"", "\"cc\": \"2B\"", "\"ap\": \"1\""})
    EXPECT_NE(text.find(member), std::string::npos) << member << "\n" << text;
  // A key in the file would also make it useless for restoring: rfconfig --load refuses a profile
  // that holds "ky", as the Key case below shows.
  EXPECT_EQ(text.find("\"ky\""), std::string::npos);
  EXPECT_NE(run.err.find("athv:1744\n"), std::string::npos) << run.err;
  // access gives -1 when there is no such file: nothing named after the profile with .part is left
  // behind.
  EXPECT_EQ(access((path + ".part").c_str(), F_OK), -1);
}

TEST(Profile, SaveLeavesOutWhatTheModuleDoesNotKnowAndSaysSo) {
  rfsim::Settings settings = api_module();
  // The emulated module fails this one command. The save goes on with the others and ends with 3
  // instead of 0.
  settings.error_command = "IA";
  Emulator module(settings);
  // With - the profile itself takes standard output, so the note on what was left out has to go to
  // standard error to keep the JSON whole.
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--api", "--save", "-", module.port(), "3"});
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.err.find("Left out of the profile: ia, which the module did not give\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out.find("\"ia\""), std::string::npos);
  EXPECT_NE(run.out.find("\"rp\": \"28\""), std::string::npos);
}

TEST(Profile, SaveOfAModuleThatFallsSilentLeavesTheOldFileAsItWas) {
  rfsim::Settings settings = api_module();
  // The module answers five lines and then no more, so the save breaks off with part of the values
  // read and ends with 4. Those values must not reach the file that was there before.
  settings.answer_limit = 5;
  Emulator module(settings);
  const std::string path = scratch("silent.json");
  write_file(path, "old\n");
  const test::RunResult run =
      run_program({RFQUERY_PATH, "--api", "--timeout", "300", "--save", path, module.port(), "3"});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(file_text(path), "old\n");
  EXPECT_EQ(access((path + ".part").c_str(), F_OK), -1);
}

// Saved, changed, restored: in command mode, the way a replaced module is set up.
TEST(Profile, LoadRestoresOnlyWhatDiffersAndASecondLoadChangesNothing) {
  rfsim::Settings settings;
  settings.ni = "hall";
  Emulator module(settings);
  const std::string path = scratch("restore.json");
  // An assertion that stops the test: without the saved profile the steps below would compare
  // against nothing.
  ASSERT_EQ(run_program({RFQUERY_PATH, "--save", path, module.port(), "3"}).status, 0);
  ASSERT_EQ(
      run_program({RFSEND_PATH, "--wait", module.port(), "3", "atnikitchen", "atid1234"}).status,
      0);
  // The wire record runs on over all programs that used this module. Its size now marks where the
  // load begins, so the save and the rfsend before it are not searched.
  const std::size_t before = module.wire().size();
  const test::RunResult load =
      run_program({RFCONFIG_PATH, "--json", "--load", path, module.port(), "3"});
  EXPECT_EQ(load.status, 0) << load.err;
  // Only ni and id were changed since the save, so only they may be in set; the rest begins with
  // dh under unchanged. The 3332 is the value the save read, as the test itself never sets it.
  EXPECT_EQ(
      load.out.rfind("{\"changed\":true,\"set\":{\"ni\":{\"from\":\"kitchen\",\"to\":\"hall\"}"
                     ",\"id\":{\"from\":\"1234\",\"to\":\"3332\"}},\"unchanged\":[\"dh\",",
                     0),
      0U)
      << load.out;
  EXPECT_NE(load.err.find("id: \"1234\" -> \"3332\"\n"), std::string::npos) << load.err;
  const std::string wire = module.wire().substr(before);
  // The sets, the reads back and atwr before atcn; ID (reach) after NI.
  EXPECT_NE(wire.find("atnihall\r\natid3332\r\natni\r\natid\r\natwr\r\natcn\r"), std::string::npos)
      << wire;
  EXPECT_EQ(module->value("ID"), "3332");

  // A new mark, for the second load alone: the first one did send atwr and atid3332, and both
  // would be found without it.
  const std::size_t second = module.wire().size();
  const test::RunResult again =
      run_program({RFCONFIG_PATH, "--json", "--load", path, module.port(), "3"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.rfind("{\"changed\":false,\"set\":{},", 0), 0U) << again.out;
  const std::string quiet = module.wire().substr(second);
  EXPECT_EQ(quiet.find("atwr"), std::string::npos) << quiet;
  EXPECT_EQ(quiet.find("atid3332"), std::string::npos) << quiet;
}

TEST(Profile, CheckChangesNothingAndEndsWithOneWhenTheModuleDiffers) {
  Emulator module(api_module());
  const std::string path = scratch("check.json");
  ASSERT_EQ(run_program({RFQUERY_PATH, "--api", "--save", path, module.port(), "3"}).status, 0);
  // First the profile just saved, without an edit: no difference means status 0 and no output at
  // all.
  const test::RunResult same =
      run_program({RFCONFIG_PATH, "--api", "--check", "--load", path, module.port(), "3"});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "");
  // Two edits to one file: ni from " " to "kitchen" and pl from 4 to 2. The module keeps the old
  // values, so the check must list exactly these two.
  write_file(path, replaced(replaced(file_text(path), "\"ni\": \" \"", "\"ni\": \"kitchen\""),
                            "\"pl\": \"4\"", "\"pl\": \"2\""));
  const test::RunResult differs =
      run_program({RFCONFIG_PATH, "--api", "--check", "--load", path, module.port(), "3"});
  EXPECT_EQ(differs.status, 1) << differs.err;
  EXPECT_EQ(differs.out, "ni: \" \" -> \"kitchen\"\npl: \"4\" -> \"2\"\n");
  EXPECT_EQ(module->value("NI"), " ");
  // Under --check the JSON still uses "set", here for what a load would change. The module's own
  // values, read around this run, show that nothing was written.
  const test::RunResult json = run_program(
      {RFCONFIG_PATH, "--api", "--check", "--json", "--load", path, module.port(), "3"});
  EXPECT_EQ(json.status, 1);
  EXPECT_NE(json.out.find("\"set\":{\"ni\":{\"from\":\" \",\"to\":\"kitchen\"},\"pl\":"),
            std::string::npos)
      << json.out;
  EXPECT_EQ(module->value("PL"), "4");
}

TEST(Profile, AValueTheModuleRefusesEndsWithThreeAfterTheOthersAreSet) {
  Emulator module(api_module());
  const std::string path = scratch("refused.json");
  ASSERT_EQ(run_program({RFQUERY_PATH, "--api", "--save", path, module.port(), "3"}).status, 0);
  // The emulated module refuses 5 for ee and takes 1 for pl, so one load holds both a failure and
  // a success.
  write_file(path, replaced(replaced(file_text(path), "\"ee\": \"0\"", "\"ee\": \"5\""),
                            "\"pl\": \"4\"", "\"pl\": \"1\""));
  const test::RunResult run =
      run_program({RFCONFIG_PATH, "--api", "--load", path, module.port(), "3"});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("ee: \"0\" -> \"5\": refused by the module\n"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("pl: \"4\" -> \"1\"\n"), std::string::npos);
  // Read from the emulated module itself, not from the program's report: pl was set in spite of
  // the refusal, and ee kept its old value.
  EXPECT_EQ(module->value("PL"), "1");
  EXPECT_EQ(module->value("EE"), "0");
}

TEST(Profile, IdentityAmongTheParametersIsSkippedAndAnotherFamilyRefused) {
  Emulator module(api_module());
  const std::string path = scratch("family.json");
  ASSERT_EQ(run_program({RFQUERY_PATH, "--api", "--save", path, module.port(), "3"}).status, 0);
  // Kept unedited, because both files below are made from it and the second must not carry the sl
  // of the first.
  const std::string saved = file_text(path);
  // The sl given here is 1, not the module's own 4086D1E5. It is skipped without being counted as
  // a failure, so the status stays 0.
  write_file(path, replaced(saved, "\"ch\": \"C\"", "\"sl\": \"1\", \"ch\": \"C\""));
  const test::RunResult skipped =
      run_program({RFCONFIG_PATH, "--api", "--json", "--load", path, module.port(), "3"});
  EXPECT_EQ(skipped.status, 0) << skipped.err;
  EXPECT_NE(skipped.out.find("\"skipped\":{\"sl\":\"identity, never written\"}"), std::string::npos)
      << skipped.out;

  // The pl edit is there as a witness: PL stays 4 if the load is refused before any set, and
  // becomes 1 once --force lets the same file through.
  write_file(path, replaced(replaced(saved, "\"hv\": \"1744\"", "\"hv\": \"1844\""),
                            "\"pl\": \"4\"", "\"pl\": \"1\""));
  const test::RunResult other =
      run_program({RFCONFIG_PATH, "--api", "--load", path, module.port(), "3"});
  EXPECT_EQ(other.status, 2);
  EXPECT_NE(other.err.find("The profile is of another module family: its hardware version is "
                           "1844, the module's 1744 - give --force to load it all the same\n"),
            std::string::npos)
      << other.err;
  EXPECT_EQ(module->value("PL"), "4");
  const test::RunResult forced =
      run_program({RFCONFIG_PATH, "--api", "--force", "--load", path, module.port(), "3"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(module->value("PL"), "1");
}

struct BadProfile {
  // Also names the case's scratch file, so two cases must not share it.
  const char* name;
  std::string text;
  std::string message; // after "PATH:"
};

class BadProfiles : public testing::TestWithParam<BadProfile> {};

TEST_P(BadProfiles, AreRefusedWithStatusTwoAndThePlaceBeforeAnythingIsSent) {
  Emulator module(api_module());
  const std::string path = scratch(GetParam().name);
  write_file(path, GetParam().text);
  const test::RunResult run =
      run_program({RFCONFIG_PATH, "--api", "--load", path, module.port(), "3"});
  EXPECT_EQ(run.status, 2);
  // The whole of standard error is compared, so a second message or a different place in the file
  // fails the case too.
  EXPECT_EQ(run.err, path + ":" + GetParam().message + "\n");
  EXPECT_EQ(module.wire(), "");
}

const std::string head = "{\"format\":\"rftools-profile\",\"version\":1,\"identity\":{\"hv\":"
                         "\"1744\"},\n\"parameters\":{";

// The place is that of the name when the name is at fault, and of the value when the value is. In
// Key, "pl":"4", takes columns 15 to 23, so "ky" is at 24. In Wide, "id" is at 24 and its value at
// 29; 133320 has six hex digits where 16 bits hold four. The LongNi text has 21 letters, one over
// the limit. Version does not use head and has one line, with its 2 at column 39.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadProfiles,
    testing::Values(
        BadProfile{"Key", head + "\"pl\":\"4\",\"ky\":\"00\"}}",
                   "2:24: the profile holds the key \"ky\": keys never go into a file (set them "
                   "with rfsend)"},
        BadProfile{"LineEnd", head + "\"ni\":\"a\\r\\natky1\"}}",
                   "2:20: the value of \"ni\" holds a control character, such as a line end"},
        // The module would start a command after the comma: a key write, a reset.
        BadProfile{"Comma", head + "\"ni\":\"x,kyAAAA\"}}",
                   "2:20: the value of \"ni\" holds a comma, which the module takes for another "
                   "command"},
        // The module takes printable ASCII for its text: neither bytes that are no UTF-8 nor
        // valid UTF-8 beyond it.
        BadProfile{"NotUtf8",
                   head + "\"ni\":\"h\xff\xfe"
                          "ll\"}}",
                   "2:20: the value of \"ni\" holds a byte that is not printable ASCII"},
        BadProfile{"NotAscii", head + "\"ni\":\"caf\xc3\xa9\"}}",
                   "2:20: the value of \"ni\" holds a byte that is not printable ASCII"},
        BadProfile{"Unknown", head + "\"zz\":\"1\"}}", "2:15: unknown parameter \"zz\""},
        BadProfile{"NoSetting", head + "\"wr\":\"1\"}}", "2:15: \"wr\" is no setting of a profile"},
        BadProfile{"NotHex", head + "\"id\":\"12G4\"}}",
                   "2:20: the value of \"id\" is not a number in hex digits"},
        BadProfile{"Empty", head + "\"ni\":\"\"}}", "2:20: the value of \"ni\" is empty"},
        // The module refuses what it cannot hold, after the values before it were set and saved.
        BadProfile{"Wide", head + "\"pl\":\"1\",\"id\":\"133320\"}}",
                   "2:29: the value of \"id\", \"133320\", is over its 16 bits (FFFF at most)"},
        BadProfile{"LongNi", head + "\"ni\":\"ABCDEFGHIJKLMNOPQRSTU\"}}",
                   "2:20: the value of \"ni\", \"ABCDEFGHIJKLMNOPQRSTU\", is over its 20 "
                   "characters"},
        BadProfile{"Malformed", head + "\"ni\" \"x\"}}",
                   "2:20: expected ':' after the member name"},
        BadProfile{"Version", "{\"format\":\"rftools-profile\",\"version\":2}",
                   "1:39: version 2 is not one this program reads (1)"}),
    test::ByName());

TEST(Profile, AnUnreadableFileIsNamedAndNothingIsSent) {
  Emulator module;
  // Nothing writes this file; the name only has to be one that does not exist, so that opening it
  // fails with the system's own message.
  const std::string path = scratch("missing.json");
  const test::RunResult run = run_program({RFCONFIG_PATH, "--load", path, module.port(), "3"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "Unable to read the profile " + path + " - No such file or directory\n");
  EXPECT_EQ(module.wire(), "");
}

} // namespace
