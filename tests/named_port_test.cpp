// The port name USB0 end to end, in a private mount namespace whose /dev/ttyUSB0 is the
// emulator's pseudo-terminal: the machine's own serial devices are never opened.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "support/emulator.h"
#include "support/expected_transcripts.h"
#include "testkit/run_program.h"

namespace {

TEST(NamedPort, Usb0OpensDevTtyUsb0) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
  if (std::system("unshare --mount --propagation private true 2>/dev/null") != 0) {
    GTEST_SKIP() << "unshare --mount is not available here";
  }
  test::Emulator module;
  const std::string slave_copy = testing::TempDir() + "rfquery-usb0-" + std::to_string(getpid());
  // Inside the namespace: keep the pty reachable, hide the real /dev behind a tmpfs, and bind
  // the pty where /dev/ttyUSB0 would be.
  const std::string script = "set -e; touch '" + slave_copy + "'; mount --bind '" + module.port() +
                             "' '" + slave_copy +
                             "'; mount -t tmpfs none /dev; touch /dev/ttyUSB0; mount --bind '" +
                             slave_copy + "' /dev/ttyUSB0; exec \"$0\" USB0 3";
  const test::RunResult run = test::run_program({"/usr/bin/unshare", "--mount", "--propagation",
                                                 "private", "/bin/sh", "-c", script, RFQUERY_PATH});
  unlink(slave_copy.c_str());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(test::paced_transcript_is(run.err, test::factory_transcript));
  for (const rfsim::Chunk& chunk : module.chunks())
    EXPECT_EQ(chunk.host_rate, 9600);
}

} // namespace
