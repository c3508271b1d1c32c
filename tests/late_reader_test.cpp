// A deadline that passed while the process was stopped (Ctrl-Z, then fg): the writer wakes
// past it, and bytes wait on the line that the reader has not taken yet. They are read before
// silence is declared, in both modes' waits.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "line/serial_link.h"
#include "run/answers.h"
#include "run/echoed_write.h"
#include "run/reader.h"
#include "run/run_state.h"
#include "support/param_name.h"

namespace {

using namespace std::chrono_literals;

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
  const int transcript = memfd_create("transcript", MFD_CLOEXEC);
  {
    ::Run run(link, options, transcript);
    ASSERT_EQ(write(pty.master, "3332\r", 5), 5);
    ::Run* const shared = &run;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!input_waiting(run) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(input_waiting(run));
    // The reader runs only after the writer's deadline, as after SIGCONT.
    std::thread late([shared] {
      std::this_thread::sleep_for(20ms);
      start_reader(*shared);
    });
    std::string line;
    const bool answered =
        GetParam().line_may_be_empty ? await_line(run, line, 1) : await_answer(run, line, 1);
    late.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(line, "3332");
    request_stop(run.stop);
    join_reader(run);
  }
  close(transcript);
}

INSTANTIATE_TEST_SUITE_P(Waits, LateReader,
                         testing::Values(LateReaderCase{"AnAnswer", false},
                                         LateReaderCase{"ALine", true}),
                         test::ByName());

} // namespace
