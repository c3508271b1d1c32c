// A deadline that passed while the process was stopped (Ctrl-Z, then fg): the run wakes past
// it, and bytes wait on the line that it has not taken yet. They are read before silence is
// declared, in both modes' waits.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "command_mode/command_mode.h"
#include "line/serial_link.h"
#include "run/answers.h"
#include "run/run_state.h"
#include "support/param_name.h"

namespace {

// A pseudo-terminal: the test writes the module's bytes to its master side.
struct Pty {
  Pty() : master(posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) path = ptsname(master);
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  int master;
  std::string path;
};

struct LateReaderCase {
  const char* name;
  bool line_may_be_empty; // await_line, as a discovery's records are taken
};

class LateReader : public testing::TestWithParam<LateReaderCase> {};

TEST_P(LateReader, BytesWaitingWhenTheDeadlinePassedAreTheAnswer) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  SerialLink link;
  link.path = pty.path.c_str();
  std::string error;
  ASSERT_TRUE(open_serial_link(link, error)) << error;
  RunOptions options;
  options.wait_for_answers = true;
  options.protocol = &command_mode_protocol;
  const int transcript = memfd_create("transcript", MFD_CLOEXEC);
  {
    ::Run run(link, options, transcript);
    ASSERT_EQ(write(pty.master, "3332\r", 5), 5);
    pollfd waiting{link.port_fd, POLLIN, 0};
    ASSERT_EQ(poll(&waiting, 1, 5000), 1);
    // The wait's deadline has passed before it looks at the line, as after SIGCONT.
    std::string line;
    const bool answered =
        GetParam().line_may_be_empty ? await_line(run, line, 0) : await_answer(run, line, 0);
    EXPECT_TRUE(answered);
    EXPECT_EQ(line, "3332");
  }
  close(transcript);
}

INSTANTIATE_TEST_SUITE_P(Waits, LateReader,
                         testing::Values(LateReaderCase{"AnAnswer", false},
                                         LateReaderCase{"ALine", true}),
                         test::ByName());

} // namespace
