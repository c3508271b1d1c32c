// rfsim as a script starts it: what the first program on the port finds, --daemon, and a
// machine without inotify to spare.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "frame.h"
#include "host_line.h"
#include "run_program.h"

namespace {

using namespace std::chrono_literals;

std::string read_file(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Waits, up to a generous deadline, for the link that a starting rfsim makes.
bool link_made(const std::string& link) {
  struct stat st {};
  for (int i = 0; i < 500 && lstat(link.c_str(), &st) != 0; ++i)
    std::this_thread::sleep_for(10ms);
  return lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string temp_name(const char* what) {
  return testing::TempDir() + "rfsim-" + what + "-" + std::to_string(getpid());
}

TEST(RfsimStart, InApiModeTheFirstProgramReadsTheStartFrameOnceAndRfsimNone) {
  const std::string link = temp_name("start");
  const std::string log = link + ".log";
  test::Running sim({RFSIM_PATH, "--ap", "1", "--log", log, "--link", link});
  ASSERT_TRUE(link_made(link));
  // Time for the frame to cross and, on a port that still echoed, to come back.
  std::this_thread::sleep_for(200ms);
  {
    test::HostLine line(link, B9600);
    EXPECT_EQ(line.read_for(300ms), rfsim::api::frame(std::string("\x8A\x00", 2), false));
  }
  sim.signal(SIGTERM);
  EXPECT_EQ(sim.finish().status, 0);
  EXPECT_EQ(read_file(log), "") << "nothing was written to the port";
  unlink(log.c_str());
}

} // namespace
