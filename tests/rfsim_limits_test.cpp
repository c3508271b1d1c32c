// rfsim's limits end to end, through its pseudo-terminal: a host that writes past the receive
// buffer, and a noisy channel, each said in the log; the summary of what a run used.

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "rfsim/frame.h"
#include "support/host_line.h"
#include "support/read_file.h"
#include "support/remote_frames.h"
#include "testkit/run_program.h"

namespace {

using namespace std::chrono_literals;

using test::read_file;

std::string temp_name(const char* what) {
  return testing::TempDir() + "rfsim-limits-" + what + "-" + std::to_string(getpid());
}

bool link_made(const std::string& link) {
  for (int i = 0; i < 500 && access(link.c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(10ms);
  return access(link.c_str(), F_OK) == 0;
}

// Runs rfsim with `options`, writes `stream` to its port at 115200 bit/s at once, reads what
// comes for `span`, and returns the log.
std::string logged_after(const std::vector<std::string>& options, const std::string& stream,
                         std::chrono::milliseconds span) {
  const std::string link = temp_name("port");
  const std::string log = link + ".log";
  std::vector<std::string> argv{RFSIM_PATH, "--ap=1", "--bd=7", "--link", link, "--log", log};
  argv.insert(argv.end(), options.begin(), options.end());
  test::Running sim(argv);
  EXPECT_TRUE(link_made(link));
  {
    test::HostLine line(link, B115200);
    line.write(stream);
    line.read_for(span);
  }
  sim.signal(SIGTERM);
  EXPECT_EQ(sim.finish().status, 0);
  std::string text = read_file(log);
  unlink(log.c_str());
  return text;
}

TEST(RfsimLimits, AHostThatWritesPastTheReceiveBufferIsToldInTheLog) {
  // Five reads of each of twenty nodes at once: 1,900 bytes for a buffer of 202, and the
  // radio's work four times the line's, however late rfsim reads them.
  std::string stream;
  for (int round = 0; round < 5; ++round) {
    for (int index = 1; index <= 20; ++index)
      stream += rfsim::api::frame(test::remote(test::node(index), "SL", index), false);
  }
  const std::string log = logged_after({"--nodes=20"}, stream, 2000ms);
  EXPECT_NE(log.find(" CTS off: the receive buffer holds 185 of 202 bytes\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find(" dropped by the full receive buffer ("), std::string::npos) << log;
  EXPECT_EQ(log.find(" 0 losses\n"), std::string::npos) << log;
}

TEST(RfsimLimits, ANoisyChannelIsToldFrameByFrameAndTheSummaryCountsTheLosses) {
  const std::string tx = test::bytes({0x01, 4, 0x00, 0x01, 0x00}) + "hello";
  const std::string log = logged_after({"--nodes=1", "--radio-loss=100", "--seed=42"},
                                       rfsim::api::frame(tx, false), 500ms);
  EXPECT_NE(log.find(" lost on the air: the channel stayed busy, the frame to node 1 was not "
                     "sent (transmit status 2)\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" summary: from the host 14 bytes in 0.001215 s, to the host 13 bytes in "
                     "0.001128 s, on the air 0 frames in 0.000000 s, 1 losses\n"),
            std::string::npos)
      << log;
}

TEST(RfsimLimits, AQuietRunLosesNothing) {
  const std::string log = logged_after(
      {"--nodes=3"}, rfsim::api::frame(test::remote(test::node(3), "NI", 1), false), 500ms);
  EXPECT_EQ(log.find(" lost"), std::string::npos) << log;
  EXPECT_EQ(log.find(" dropped"), std::string::npos) << log;
  EXPECT_NE(log.find(", on the air 2 frames in "), std::string::npos) << log;
  EXPECT_NE(log.find(", 0 losses\n"), std::string::npos) << log;
}

} // namespace
