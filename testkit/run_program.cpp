#include "testkit/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <thread>

namespace test {

namespace {

std::string read_back(int fd) {
  std::string text;
  char buffer[4096];
  // The child's duplicated descriptor shares this file offset, so its writes leave it at the end
  // of the text.
  lseek(fd, 0, SEEK_SET);
  for (ssize_t count; (count = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return text;
}

double seconds_of(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

} // namespace

Running::Running(const std::vector<std::string>& argv, const RunOptions& options)
    : out_(memfd_create("stdout", MFD_CLOEXEC)), err_(memfd_create("stderr", MFD_CLOEXEC)),
      started_(std::chrono::steady_clock::now()), limit_(options.limit) {
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> environment(options.env);
  for (char** entry = environ; *entry != nullptr; ++entry)
    environment.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& entry : environment)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  // Said by the child on its standard error, so that a test's failure shows why nothing ran
  // (a program out of the user's reach, say).
  const std::string cannot_become =
      "test: cannot become user " + std::to_string(options.uid) + "\n";
  const std::string cannot_run = "test: cannot run " + (argv.empty() ? "" : argv.front()) + "\n";
  const int null_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls from here to exec: the test process has threads.
    dup2(out_, STDOUT_FILENO);
    dup2(options.err_fd >= 0 ? options.err_fd : err_, STDERR_FILENO);
    if (options.close_stdin) {
      close(STDIN_FILENO);
    } else {
      dup2(null_in, STDIN_FILENO);
    }
    if (options.own_group) setpgid(0, 0);
    if (options.nproc_limit != 0) {
      const rlimit nproc{static_cast<rlim_t>(options.nproc_limit),
                         static_cast<rlim_t>(options.nproc_limit)};
      setrlimit(RLIMIT_NPROC, &nproc);
    }
    if (options.uid != 0 &&
        (setgroups(0, nullptr) != 0 || setgid(options.uid) != 0 || setuid(options.uid) != 0)) {
      [[maybe_unused]] const ssize_t said =
          write(STDERR_FILENO, cannot_become.data(), cannot_become.size());
      _exit(126);
    }
    execve(args[0], args.data(), envp.data());
    [[maybe_unused]] const ssize_t said =
        write(STDERR_FILENO, cannot_run.data(), cannot_run.size());
    _exit(127);
  }
  // Both sides set the group, so that it exists before a signal to it can be sent.
  if (options.own_group && pid_ > 0) setpgid(pid_, pid_);
  close(null_in);
}

Running::~Running() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(out_);
  close(err_);
}

void Running::signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

void Running::signal_group(int signal) {
  // A negative pid addresses the group of that number, which setpgid made equal to the child's
  // pid.
  if (pid_ > 0) kill(-pid_, signal);
}

RunResult Running::finish() {
  RunResult result;
  int status = 0;
  rusage usage{};
  // A pidfd wakes us the moment the program ends, so the wall time is exact.
  const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  const auto deadline = started_ + limit_;
  while (wait4(pid_, &status, WNOHANG, &usage) == 0) {
    // Rounded up, so that 0.3 ms left polls for 1 ms instead of counting as zero and ending the
    // run early.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      kill(pid_, SIGKILL);
      wait4(pid_, &status, 0, &usage);
      break;
    }
    if (exited >= 0) {
      pollfd end{exited, POLLIN, 0};
      poll(&end, 1, static_cast<int>(left.count()));
    } else {
      // Without a pidfd the end is noticed only at the next look, so the measured time can run
      // about 2 ms long.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  if (exited >= 0) close(exited);
  // The child is reaped and its number may be used again, so neither a later signal() nor the
  // destructor may touch it.
  pid_ = -1;
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  result.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
  result.max_rss_kib = usage.ru_maxrss;
  result.wakeups = usage.ru_nvcsw;
  result.preemptions = usage.ru_nivcsw;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.out = read_back(out_);
  result.err = read_back(err_);
  return result;
}

bool Running::ended() const {
  // A program that ended and was not waited for yet is a zombie: state Z in its stat line.
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t name_end = line.rfind(')');
  return name_end == std::string::npos || line.compare(name_end + 1, 2, " Z") == 0;
}

} // namespace test
