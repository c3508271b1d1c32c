// rfquery, the built program, against the emulated module on a pseudo-terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include "support/emulator.h"
#include "support/expected_transcripts.h"
#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

using test::Emulator;
using test::run_program;

const std::string queries =
    "atid\r\natmy\r\natbd\r\natsl\r\natsh\r\natch\r\natni\r\natee\r\natpl\r\n";

TEST(Rfquery, ReadsTheNineParametersAtMode3) {
  Emulator module;
  const test::RunResult run = run_program({RFQUERY_PATH, module.port(), "3"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(test::paced_transcript_is(run.err, test::factory_transcript));
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(module.wire(), "+++" + queries + "atcn\r\n");

  const std::vector<rfsim::Chunk> chunks = module.chunks();
  ASSERT_EQ(chunks.size(), 11U) << module.wire();
  EXPECT_EQ(chunks.front().bytes, "+++");
  EXPECT_EQ(chunks.back().bytes, "atcn\r\n");
  for (const rfsim::Chunk& chunk : chunks)
    EXPECT_EQ(chunk.host_rate, 9600);
  const std::vector<double> gaps = test::gaps_ms(chunks);
  EXPECT_GE(gaps.front(), test::min_guard_ms) << "guard time";
  EXPECT_LT(gaps.front(), 2200.0) << "guard time";
  for (std::size_t i = 1; i < gaps.size(); ++i) {
    EXPECT_GE(gaps[i], test::min_pacing_ms) << "pacing before line " << i + 1;
    EXPECT_LT(gaps[i], 150.0) << "pacing before line " << i + 1;
  }
  // 2 s + 9 x 50 ms, and up to 500 ms until main sees the end.
  EXPECT_GE(run.seconds, 2.45);
  EXPECT_LT(run.seconds, 4.0);
}

struct SpeedCase {
  const char* name;
  std::vector<std::string> speed_argument; // empty: the default
  int module_bd;
  int rate;
};

class RfquerySpeed : public testing::TestWithParam<SpeedCase> {};

TEST_P(RfquerySpeed, RunsTheLineAtTheChosenSpeed) {
  rfsim::Settings settings;
  settings.bd = GetParam().module_bd;
  // Below 9600 bit/s a fixed-delay run falls apart on a real line (its answers come after the
  // next label); this test is about the speed the line runs at, so it takes the instant line.
  settings.wire_time = GetParam().rate >= 9600;
  Emulator module(settings);
  std::vector<std::string> argv = {RFQUERY_PATH, module.port()};
  argv.insert(argv.end(), GetParam().speed_argument.begin(), GetParam().speed_argument.end());
  const test::RunResult run = run_program(argv);
  EXPECT_EQ(run.status, 0);
  const std::string bd = std::to_string(GetParam().module_bd);
  std::string expected = test::factory_transcript;
  expected.replace(expected.find("atbd:3"), 6, "atbd:" + bd);
  EXPECT_TRUE(test::paced_transcript_is(run.err, expected));
  for (const rfsim::Chunk& chunk : module.chunks())
    EXPECT_EQ(chunk.host_rate, GetParam().rate);
}

INSTANTIATE_TEST_SUITE_P(Modes, RfquerySpeed,
                         testing::Values(SpeedCase{"Default", {}, 4, 19200},
                                         SpeedCase{"Mode0", {"0"}, 0, 1200},
                                         SpeedCase{"Mode7", {"7"}, 7, 115200},
                                         SpeedCase{"Text9600", {"9600"}, 3, 9600},
                                         SpeedCase{"Text57600", {"57600"}, 6, 57600}),
                         test::ByName());

// The run keeps its bytes and timing, but no "OK" to "+++" came: status 4, and the message.
TEST(Rfquery, AModuleAtAnotherSpeedLeavesOnlyTheEchoes) {
  Emulator module; // 9600 bit/s, while the tool runs at its default 19200
  const test::RunResult run = run_program({RFQUERY_PATH, module.port()});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, test::silent_transcript + "\nNo answer from the module on " + module.port() +
                         " at 19200 bit/s\n" + test::speed_hint);
  EXPECT_EQ(module.wire(), "+++" + queries + "atcn\r\n");
  for (const rfsim::Chunk& chunk : module.chunks())
    EXPECT_EQ(chunk.host_rate, 19200);
  EXPECT_LT(run.seconds, 4.0);
}

TEST(Rfquery, DropsUnprintableBytesFromTheTranscript) {
  rfsim::Settings settings;
  settings.reply_noise = std::string("\x00\x01\x07\x1b\x7f\x80\xc3\xa9\xfe\xff\t", 11);
  Emulator module(settings);
  const test::RunResult run = run_program({RFQUERY_PATH, module.port(), "3"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(test::paced_transcript_is(run.err, test::factory_transcript));
}

TEST(Rfquery, KeepsUpperCaseAndLineFeedsWhenTheDeviceWasLeftTranslating) {
  Emulator module;
  {
    // Another program left lower-casing, LF-to-CR and flow control on, and VMIN at 0.
    const int fd = open(module.port().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios settings{};
    tcgetattr(fd, &settings);
    settings.c_iflag |= IUCLC | INLCR | IGNCR | IXON | IXOFF;
    settings.c_lflag |= IEXTEN;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &settings);
    close(fd);
  }
  const test::RunResult run = run_program({RFQUERY_PATH, module.port(), "3"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(test::paced_transcript_is(run.err, test::factory_transcript));
  // With VMIN 0 a read returns at once; a reader that looped on it would burn a core.
  EXPECT_LT(run.cpu_seconds, 0.3);
}

TEST(Rfquery, WorksWithStandardInputClosed) {
  Emulator module;
  test::RunOptions options;
  options.close_stdin = true;
  const test::RunResult run = run_program({RFQUERY_PATH, module.port(), "3"}, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(test::paced_transcript_is(run.err, test::factory_transcript));
  EXPECT_EQ(module.wire(), "+++" + queries + "atcn\r\n");
}

TEST(Rfquery, ALineLostMidRunEndsWithStatus255WithoutSpinning) {
  Emulator module;
  test::Running running({RFQUERY_PATH, module.port(), "3"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (module.wire().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(module.wire(), "+++");
  module->hang_up();
  const test::RunResult run = running.finish();
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, "+++\nLost the serial port " + module.port() + " - the device hung up\n");
  EXPECT_LT(run.cpu_seconds, 0.3);
  EXPECT_LT(run.seconds, 2.0) << "the run's guard time should be cut short";
}

} // namespace
