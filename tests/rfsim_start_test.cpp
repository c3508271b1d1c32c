// rfsim as a script starts it: what the first program on the port finds, --daemon, a link that
// an rfsim killed by SIGKILL left behind, and a machine without inotify to spare.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "rfsim/frame.h"
#include "support/host_line.h"
#include "support/param_name.h"
#include "support/read_file.h"
#include "testkit/run_program.h"
#include "testkit/user_folder.h"

namespace {

bool is_number(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

using namespace std::chrono_literals;

using test::read_file;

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
  // Its log has the summaries of the run alone.
  std::istringstream logged(read_file(log));
  for (std::string line; std::getline(logged, line);)
    EXPECT_NE(line.find(" summary: from the host 0 bytes"), std::string::npos)
        << "nothing was written to the port: " << line;
  unlink(log.c_str());
}

// Waits, up to a generous deadline, until the rfsim that made `link` has ended and removed it.
bool link_gone(const std::string& link) {
  struct stat st {};
  for (int i = 0; i < 500 && lstat(link.c_str(), &st) == 0; ++i)
    std::this_thread::sleep_for(10ms);
  return lstat(link.c_str(), &st) != 0;
}

// A script starts rfsim and uses the port at once: the command returns only once the port and
// the link exist, with both standard streams closed, so that $(...) returns too.
TEST(RfsimDaemon, ReturnsOnceThePortIsThereAndGoesOnServing) {
  const std::string link = temp_name("daemon");
  const std::string log = link + ".log";
  const test::RunResult started =
      test::run_program({RFSIM_PATH, "--daemon", "--gt", "50", "--link", link, "--log", log});
  ASSERT_EQ(started.status, 0) << started.err;
  EXPECT_EQ(started.err, "");
  // "PATH PID\n": the port's path, a blank, the pid.
  const std::size_t blank = started.out.find(' ');
  ASSERT_TRUE(started.out.starts_with("/dev/pts/") && blank != std::string::npos &&
              started.out.ends_with("\n") && is_number(started.out.substr(9, blank - 9)) &&
              is_number(started.out.substr(blank + 1, started.out.size() - blank - 2)))
      << started.out;
  const std::string port = started.out.substr(0, blank);
  const pid_t pid = std::stoi(started.out.substr(blank + 1));
  char target[64] = {};
  ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0) << "the link is there at once";
  EXPECT_EQ(std::string(target), port);
  EXPECT_EQ(kill(pid, 0), 0) << "rfsim " << pid << " goes on";
  {
    test::HostLine line(link, B9600);
    std::this_thread::sleep_for(100ms);
    line.write("+++");
    EXPECT_EQ(line.read_until("OK\r"), "OK\r");
    line.write("atid\r");
    EXPECT_EQ(line.read_until("\r"), "3332\r");
  }
  EXPECT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_TRUE(link_gone(link)) << "rfsim removes its link when it ends";
  EXPECT_NE(read_file(log).find(" atid\\r\n"), std::string::npos) << read_file(log);
  unlink(log.c_str());
}

TEST(RfsimDaemon, ACommandLineItRefusesStillEndsInTheForeground) {
  const test::RunResult refused = test::run_program({RFSIM_PATH, "--daemon", "--bd", "9"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "rfsim: --bd takes a speed mode from 0 to 7, not '9'\n");
  const std::string taken = temp_name("taken");
  std::ofstream(taken) << "a file of the user's\n";
  const test::RunResult failed = test::run_program({RFSIM_PATH, "--daemon", "--link", taken});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err,
            "rfsim: cannot make the link " + taken + " - a file that is not a link is there\n");
  unlink(taken.c_str());
}

std::string link_target(const std::string& link) {
  char target[256] = {};
  const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// An rfsim killed by SIGKILL cannot remove its link; the next one on that path replaces it
// and says so, whether or not its new pseudo-terminal took the old one's number.
TEST(RfsimLink, ALinkLeftByAKilledRfsimIsReplacedAndSaidSo) {
  const std::string link = temp_name("killed");
  std::string old_port;
  {
    test::Running killed({RFSIM_PATH, "--link", link});
    ASSERT_TRUE(link_made(link));
    old_port = link_target(link);
    killed.signal(SIGKILL);
    killed.finish();
  }
  ASSERT_TRUE(link_made(link)) << "SIGKILL leaves the link";
  test::Running next({RFSIM_PATH, "--gt", "50", "--link", link});
  // With the old number taken again the link reads the same: a working port tells them apart.
  std::this_thread::sleep_for(300ms);
  if (next.ended() && link_target(link) == old_port) {
    // Another test's pseudo-terminal took the old number meanwhile: rfsim rightly kept the
    // link, and its port is not ours to write to.
    const test::RunResult refused = next.finish();
    EXPECT_NE(refused.err.find("a pseudo-terminal in use"), std::string::npos) << refused.err;
    GTEST_SKIP() << "the old pseudo-terminal's number was taken by another program";
  }
  {
    test::HostLine line(link, B9600);
    std::this_thread::sleep_for(100ms);
    line.write("+++");
    EXPECT_EQ(line.read_for(500ms), "OK\r");
  }
  next.signal(SIGTERM);
  const test::RunResult ended = next.finish();
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.err, "rfsim: replaced the stale link " + link + " (it pointed to " + old_port +
                           ", a pseudo-terminal that no longer exists)\n");
  EXPECT_TRUE(link_gone(link)) << "removed at the end";
}

struct Occupied {
  const char* name;
  // What the link points to; empty: a live pseudo-terminal the test holds.
  std::string target;
  const char* why; // the error line after the link's name
};

class RfsimLinkRefused : public testing::TestWithParam<Occupied> {};

// A link to something that lives, or to anything but a pseudo-terminal, is someone else's.
TEST_P(RfsimLinkRefused, ALinkToAnythingButADeadPseudoTerminalIsKept) {
  const std::string link = temp_name("occupied");
  std::string target = GetParam().target;
  const int held = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(grantpt(held), 0);
  ASSERT_EQ(unlockpt(held), 0);
  if (target.empty()) target = ptsname(held);
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  const test::RunResult refused = test::run_program({RFSIM_PATH, "--link", link});
  close(held);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  std::string why = GetParam().why;
  why.replace(why.find("TARGET"), 6, target);
  EXPECT_EQ(refused.err, "rfsim: cannot make the link " + link + " - " + why + "\n");
  EXPECT_EQ(link_target(link), target) << "left as it was";
  unlink(link.c_str());
}

INSTANTIATE_TEST_SUITE_P(Table, RfsimLinkRefused,
                         testing::Values(Occupied{"LivePseudoTerminal", "",
                                                  "it points to TARGET, a pseudo-terminal in use"},
                                         Occupied{"AFile", "/etc/hostname",
                                                  "it points to TARGET, not a pseudo-terminal"},
                                         Occupied{"NothingThatIsNoPseudoTerminal",
                                                  "/nonexistent/module0",
                                                  "it points to TARGET, not a pseudo-terminal"}),
                         test::ByName());

// A process of user `uid` that takes every inotify instance the user may have, for as long as
// it lives.
class InotifyHog {
public:
  explicit InotifyHog(uid_t uid) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(hold_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(hold_[1]);
      if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(1);
      int taken = 0;
      while (inotify_init1(0) >= 0)
        ++taken;
      const char got = taken > 0 && errno == EMFILE ? 'y' : 'n';
      if (write(ready[1], &got, 1) != 1) _exit(1);
      char byte = 0;
      while (read(hold_[0], &byte, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(hold_[0]);
    char got = 'n';
    ok_ = read(ready[0], &got, 1) == 1 && got == 'y';
    close(ready[0]);
  }
  ~InotifyHog() {
    close(hold_[1]);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  InotifyHog(const InotifyHog&) = delete;
  InotifyHog& operator=(const InotifyHog&) = delete;
  bool ok() const { return ok_; }

private:
  int hold_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool ok_ = false;
};

TEST(RfsimStart, SaysOnceWhenItMustLookForOpenersEvery20Ms) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run rfsim as a user of its own";
  constexpr uid_t user = 54331;
  const InotifyHog hog(user);
  ASSERT_TRUE(hog.ok()) << "could not use up the inotify instances of user " << user;
  // rfsim and its link in a folder of the user's own: the build and TMPDIR may lie where it
  // cannot go.
  test::UserFolder folder(user);
  const std::string copy = folder.copy_of(RFSIM_PATH);
  if (copy.empty()) GTEST_SKIP() << folder.why_not();
  const std::string link = folder.path() + "/no-inotify";
  test::RunOptions as_user;
  as_user.uid = user;
  test::Running sim({copy, "--gt", "50", "--link", link}, as_user);
  ASSERT_TRUE(link_made(link));
  for (int run = 0; run < 2; ++run) {
    test::HostLine line(link, B9600);
    std::this_thread::sleep_for(100ms);
    line.write("+++");
    EXPECT_EQ(line.read_until("OK\r"), "OK\r") << "it still serves";
    line.write("atcn\r");
    EXPECT_EQ(line.read_until("OK\r"), "OK\r");
  }
  sim.signal(SIGTERM);
  const test::RunResult ended = sim.finish();
  EXPECT_EQ(ended.status, 0);
  // One line: "rfsim: cannot watch /dev/pts/N for programs that open it - REASON; looking
  // every 20 ms instead".
  EXPECT_TRUE(ended.err.starts_with("rfsim: cannot watch /dev/pts/") &&
              ended.err.find(" for programs that open it - ") != std::string::npos &&
              ended.err.ends_with("; looking every 20 ms instead\n") &&
              ended.err.find('\n') == ended.err.size() - 1)
      << ended.err;
}

} // namespace
