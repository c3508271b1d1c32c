// Other programs' claims on a port, end to end: UUCP lock files and record locks honoured,
// stale ones ignored, and the permission hint; and the runs that cannot start.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/close_range.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/emulator.h"
#include "support/expected_transcripts.h"
#include "support/param_name.h"
#include "support/through_shell.h"
#include "testkit/run_program.h"
#include "testkit/user_folder.h"

namespace {

using test::Emulator;
using test::run_program;

std::string in_use(const std::string& port) {
  return "The serial port " + port + " is in use by another program\n";
}

// The name this process runs under, as /proc gives it.
std::string own_name() {
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// A lock file names its program: the line says which (its pid, and its name as the file gives
// it or else as it runs), and where it found it.
std::string in_use_by(const std::string& port, const std::filesystem::path& lock_file,
                      const std::string& name = own_name()) {
  return "The serial port " + port + " is in use by another program (pid " +
         std::to_string(getpid()) + " " + name + " in " + lock_file.string() + ")\n";
}

// The name of the UUCP lock file of `port`: LCK.. and the device's file name.
std::string lock_name(const std::string& port) {
  return "LCK.." + std::filesystem::path(port).filename().string();
}

std::string text_pid(pid_t pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  return text;
}

// The lock formats: "%10d\n" (HDB UUCP, most programs) and the pid as a binary int (old UUCP).
std::string alive_as_text() { return text_pid(getpid()); }
// As minicom writes it: the pid, the program and the user.
std::string alive_with_name() {
  char text[64];
  std::snprintf(text, sizeof text, "%10d minicom root\n", static_cast<int>(getpid()));
  return text;
}
std::string alive_as_binary() {
  const int pid = getpid();
  return std::string(reinterpret_cast<const char*>(&pid), sizeof pid);
}
// The pid of a process that has ended.
std::string ended() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return text_pid(child);
}
std::string no_pid() { return "no pid here\n"; }

struct LockFileCase {
  const char* name;
  std::string (*content)(); // null: no lock file
  bool honoured;
  const char* program = nullptr; // the name the line gives; null: this process's own
};

// The UUCP lock files in `directory` (the line's record beside them is none).
long lock_files(const std::filesystem::path& directory) {
  long count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    if (entry.path().filename().string().starts_with("LCK..")) ++count;
  return count;
}

class UucpLockFile : public testing::TestWithParam<LockFileCase> {};

TEST_P(UucpLockFile, OfALiveProcessIsHonouredAndAStaleOneIgnored) {
  Emulator module;
  const std::filesystem::path locks =
      testing::TempDir() + "rftools-locks-" + std::to_string(getpid()) + GetParam().name;
  std::filesystem::remove_all(locks);
  std::filesystem::create_directories(locks);
  if (GetParam().content != nullptr) {
    std::ofstream(locks / lock_name(module.port()), std::ios::binary) << GetParam().content();
  }
  const auto before = lock_files(locks);
  test::RunOptions options;
  options.env = {"RFTOOLS_LOCK_DIR=" + locks.string()};
  const test::RunResult run = run_program({RFQUERY_PATH, "--wait", module.port(), "3"}, options);
  if (GetParam().honoured) {
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, in_use_by(module.port(), locks / lock_name(module.port()),
                                 GetParam().program ? GetParam().program : own_name()));
    EXPECT_EQ(module.wire(), "");
  } else {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, test::factory_transcript + "OK\n");
  }
  EXPECT_EQ(lock_files(locks), before) << "the tools never create lock files";
  std::filesystem::remove_all(locks);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UucpLockFile,
    testing::Values(LockFileCase{"AliveAsText", alive_as_text, true},
                    LockFileCase{"AliveWithItsName", alive_with_name, true, "minicom"},
                    LockFileCase{"AliveAsBinary", alive_as_binary, true},
                    LockFileCase{"Ended", ended, false}, LockFileCase{"NoPid", no_pid, false},
                    LockFileCase{"None", nullptr, false}),
    test::ByName());

// The names a lock file may give /dev/pts/N: N, its file name, or pts_N, its path below /dev
// with each '/' made a '_' (as minicom writes it).
std::string by_file_name(const std::string& device) {
  return std::filesystem::path(device).filename().string();
}
std::string by_path_below_dev(const std::string& device) {
  std::string name = device.substr(std::string("/dev/").size());
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

struct LockNameCase {
  const char* name;
  std::string (*lock_name)(const std::string& device);
  bool through_link; // the tool is given a symbolic link to the device
};

class UucpLockName : public testing::TestWithParam<LockNameCase> {};

TEST_P(UucpLockName, OfTheDeviceIsHonouredUnderEitherNameAndThroughALink) {
  Emulator module;
  ASSERT_EQ(module.port().rfind("/dev/pts/", 0), 0U) << module.port();
  const std::filesystem::path locks =
      testing::TempDir() + "rftools-lock-names-" + std::to_string(getpid()) + GetParam().name;
  std::filesystem::remove_all(locks);
  std::filesystem::create_directories(locks);
  const std::filesystem::path lock_file = locks / ("LCK.." + GetParam().lock_name(module.port()));
  std::ofstream(lock_file) << alive_as_text();
  // A link as /dev/serial/by-id/ has them, its own name unlike the device's.
  const std::filesystem::path link = locks / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  std::filesystem::create_symlink(module.port(), link);
  const std::string port = GetParam().through_link ? link.string() : module.port();
  test::RunOptions options;
  options.env = {"RFTOOLS_LOCK_DIR=" + locks.string()};
  const test::RunResult run = run_program({RFQUERY_PATH, "--wait", port, "3"}, options);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, in_use_by(port, lock_file));
  EXPECT_EQ(module.wire(), "");
  std::filesystem::remove_all(locks);
}

INSTANTIATE_TEST_SUITE_P(Names, UucpLockName,
                         testing::Values(LockNameCase{"FileName", by_file_name, false},
                                         LockNameCase{"PathBelowDev", by_path_below_dev, false},
                                         LockNameCase{"FileNameThroughALink", by_file_name, true},
                                         LockNameCase{"PathBelowDevThroughALink", by_path_below_dev,
                                                      true}),
                         test::ByName());

TEST(UucpLockName, OfAnotherDeviceInTheSameFolderIsNoClaimOnThisOne) {
  Emulator module;
  const std::filesystem::path locks =
      testing::TempDir() + "rftools-lock-other-" + std::to_string(getpid());
  std::filesystem::remove_all(locks);
  std::filesystem::create_directories(locks);
  // /dev/pts/N's neighbour N0, under both of its names.
  std::ofstream(locks / ("LCK.." + by_file_name(module.port()) + "0")) << alive_as_text();
  std::ofstream(locks / ("LCK.." + by_path_below_dev(module.port()) + "0")) << alive_as_text();
  test::RunOptions options;
  options.env = {"RFTOOLS_LOCK_DIR=" + locks.string()};
  const test::RunResult run = run_program({RFQUERY_PATH, "--wait", module.port(), "3"}, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, test::factory_transcript + "OK\n");
  std::filesystem::remove_all(locks);
}

// Runs as another user need root to switch to them; CI runs as root.
#define SKIP_UNLESS_ROOT()                                                                         \
  if (geteuid() != 0) GTEST_SKIP() << "needs root for this"

class SystemLockDirectory : public testing::TestWithParam<const char*> {};

TEST_P(SystemLockDirectory, IsWhereTheToolsLookByDefault) {
  SKIP_UNLESS_ROOT();
  if (std::system("unshare --mount --propagation private true 2>/dev/null") != 0) {
    GTEST_SKIP() << "unshare --mount is not available here";
  }
  Emulator module;
  // In a private mount namespace: empty lock directories, then a lock of this live process.
  const std::string directory = GetParam();
  const std::string script = "set -e; mount -t tmpfs none /run/lock; if [ ! -L /var/lock ]; then "
                             "mount -t tmpfs none /var/lock; fi; printf '%10d\\n' " +
                             std::to_string(getpid()) + " > " + directory + "/" +
                             lock_name(module.port()) + "; exec \"$0\" \"$1\" 3";
  const test::RunResult run =
      run_program({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                   script, RFQUERY_PATH, module.port()});
  EXPECT_EQ(run.status, 255);
  // Where /var/lock is /run/lock (a link, as on Debian), the first place looked names it.
  std::error_code same_error;
  const bool one = std::filesystem::equivalent("/var/lock", "/run/lock", same_error);
  const std::string found = one ? "/var/lock" : directory;
  EXPECT_EQ(run.err, in_use_by(module.port(), found + "/" + lock_name(module.port())));
  EXPECT_EQ(module.wire(), "");
}

INSTANTIATE_TEST_SUITE_P(Directories, SystemLockDirectory,
                         testing::Values("/run/lock", "/var/lock"),
                         [](const testing::TestParamInfo<const char*>& case_info) {
                           return std::string(case_info.param) == "/run/lock" ? "RunLock"
                                                                              : "VarLock";
                         });

struct RecordLockCase {
  const char* name;
  int command;
  short type;
};

class RecordLock : public testing::TestWithParam<RecordLockCase> {};

TEST_P(RecordLock, HeldByAnotherProgramKeepsTheToolOff) {
  Emulator module;
  const int holder = open(module.port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  struct flock lock {};
  lock.l_type = GetParam().type;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(holder, GetParam().command, &lock), 0);
  const test::RunResult run = run_program({RFQUERY_PATH, module.port(), "3"});
  close(holder);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, in_use(module.port()));
  EXPECT_EQ(module.wire(), "");
}

// --lock-wait: a port that another program holds is waited for, up to the time given. The
// holder's second is a real one, and the bounds on the run's time are loose.
int flock_port(const Emulator& module) {
  const int holder = open(module.port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (holder >= 0 && flock(holder, LOCK_EX | LOCK_NB) != 0) {
    close(holder);
    return -1;
  }
  return holder;
}

TEST(LockWait, TakesThePortOnceTheOtherProgramLetsItGo) {
  Emulator module;
  const int holder = flock_port(module);
  ASSERT_GE(holder, 0);
  std::thread release([holder] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    close(holder);
  });
  const test::RunResult run = run_program(
      {RFQUERY_PATH, "--wait", "--lock-wait", "30", "--param", "id", module.port(), "3"});
  release.join();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("atid:3332\n"), std::string::npos) << run.err;
  EXPECT_GE(run.seconds, 0.9);
}

TEST(LockWait, EndsWith255WhenThePortIsStillHeldAfterIt) {
  Emulator module;
  const int holder = flock_port(module);
  ASSERT_GE(holder, 0);
  const test::RunResult run =
      run_program({RFSEND_PATH, "--lock-wait=1", module.port(), "3", "atid"});
  close(holder);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, in_use(module.port()));
  EXPECT_GE(run.seconds, 0.9);
  EXPECT_LT(run.seconds, 10);
  EXPECT_EQ(module.wire(), "");
}

TEST(LockWait, OfNoneEndsAtOnceAsWithout) {
  Emulator module;
  const int holder = flock_port(module);
  ASSERT_GE(holder, 0);
  const test::RunResult run =
      run_program({RFCONFIG_PATH, "--lock-wait", "0", module.port(), "1", "2", "3", "3"});
  close(holder);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, in_use(module.port()));
  EXPECT_EQ(module.wire(), "");
}

INSTANTIATE_TEST_SUITE_P(Locks, RecordLock,
                         testing::Values(RecordLockCase{"ProcessWriteLock", F_SETLK, F_WRLCK},
                                         RecordLockCase{"ProcessReadLock", F_SETLK, F_RDLCK},
                                         RecordLockCase{"OpenFileDescriptionLock", F_OFD_SETLK,
                                                        F_WRLCK}),
                         test::ByName());

class PermissionHint : public testing::TestWithParam<mode_t> {};

// Joining the device's group helps only where the group may read and write it; the case where
// it may is APermissionDenialNamesTheGroupToJoin.
TEST_P(PermissionHint, NamesNoGroupWhenJoiningItWouldNotHelp) {
  SKIP_UNLESS_ROOT();
  Emulator module;
  ASSERT_EQ(chmod(module.port().c_str(), GetParam()), 0);
  test::RunOptions as_user;
  as_user.uid = 54324;
  // A copy that the user can reach: the build may lie where it cannot go.
  test::UserFolder folder(as_user.uid);
  const std::string copy = folder.copy_of(RFQUERY_PATH);
  if (copy.empty()) GTEST_SKIP() << folder.why_not();
  const test::RunResult run = run_program({copy, module.port(), "3"}, as_user);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, "Unable to open the serial port " + module.port() +
                         " - Permission denied\nYou lack permission to read and write " +
                         module.port() + "\n");
  EXPECT_EQ(module.wire(), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, PermissionHint,
                         testing::Values(mode_t{0600}, mode_t{0640}, mode_t{0620}),
                         [](const testing::TestParamInfo<mode_t>& case_info) {
                           char name[8];
                           std::snprintf(name, sizeof name, "Mode%03o", case_info.param);
                           return std::string(name);
                         });

TEST(RunStart, NoDescriptorForTheStopSignalIsOneLineOnStandardErrorAnd255) {
#if defined(__SANITIZE_ADDRESS__)
  // UndefinedBehaviorSanitizer looks at the run's line (a polymorphic object) through a pipe
  // of its own, and with no descriptor left calls the object invalid.
  GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
  // What the test runner left open would be inherited and take the places counted on below.
  ASSERT_EQ(close_range(3, ~0U, CLOSE_RANGE_CLOEXEC), 0);
  Emulator module;
  // Standard input, output and error, and the port: nothing left for the stop signal's pipe.
  // LeakSanitizer would need descriptors of its own at exit.
  const test::RunResult run = run_program(
      test::through_shell("ulimit -n 4; export ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"",
                          {RFQUERY_PATH, module.port(), "3"}));
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, "Unable to start - Too many open files\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(module.wire(), "");
}

TEST(RunStart, ARunFitsInALittleAddressSpace) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve terabytes of address space";
#endif
  Emulator module;
  // One thread, the main one: threads of the default 8 MiB stacks would not fit.
  const test::RunResult run = run_program(test::through_shell(
      "ulimit -s 8192; ulimit -v 12288", {RFQUERY_PATH, "--wait", module.port(), "3"}));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.err, test::factory_transcript + "OK\n");
}

} // namespace
