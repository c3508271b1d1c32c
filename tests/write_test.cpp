// rfconfig --write: "atwr" after the four settings and before "atcn", shown like them, so that
// configuring and saving take one run.

#include <gtest/gtest.h>

#include "support/emulator.h"
#include "support/expected_transcripts.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;

// Runs rfconfig with --write against an emulated module and pins where atwr goes. These two texts
// hold the part that both pacing modes share, up to the answer to atwr; each test adds its own
// ending, atcn with CR LF under fixed delays and with CR alone under -w.
const std::string settings_transcript =
    "+++\nOK\natid1234\r\nOK\natmy1\r\nOK\natdl2\r\nOK\natbd3\r\nOK\natwr\r\nOK\n";
const std::string settings_wire = "+++atid1234\r\natmy1\r\natdl2\r\natbd3\r\natwr\r\n";

TEST(Write, SavesAfterTheFourSettingsWithTheUsualPacing) {
  Emulator module;
  const test::RunResult run =
      run_program({RFCONFIG_PATH, "--write", module.port(), "1234", "1", "2", "3", "3"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(test::paced_transcript_is(run.err, settings_transcript));
  EXPECT_EQ(module.wire(), settings_wire + "atcn\r\n");
  const std::vector<double> gaps = test::gaps_ms(module.chunks());
  // Seven chunks, "+++", four settings, atwr and atcn, leave six gaps. The first is the guard
  // time, the other five the pacing between lines.
  ASSERT_EQ(gaps.size(), 6U);
  EXPECT_GE(gaps.front(), test::min_guard_ms);
  for (std::size_t i = 1; i < gaps.size(); ++i)
    EXPECT_GE(gaps[i], test::min_pacing_ms) << "before line " << i + 1;
}

// --write and -w stand among the values here, and the five values must still be read in their
// order.
TEST(Write, FollowsTheAnswersWithWaitWhereverItStands) {
  Emulator module;
  const test::RunResult run =
      run_program({RFCONFIG_PATH, module.port(), "1234", "1", "2", "3", "--write", "-w", "3"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, settings_transcript + "OK\n");
  EXPECT_EQ(module.wire(), settings_wire + "atcn\r"); // the CR alone
  EXPECT_FALSE(module->in_command_mode());
}

// The 41-digit first value is refused before anything is sent, so not even "+++" reaches the
// module.
TEST(Write, IsNotSentWhenAValueIsTooLong) {
  Emulator module;
  const test::RunResult run = run_program(
      {RFCONFIG_PATH, "--write", module.port(), std::string(41, '1'), "1", "2", "3", "3"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(module.wire(), "");
}

} // namespace
