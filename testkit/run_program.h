#pragma once
// Runs a built program as a user would, capturing what it prints and how it ends.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace test {

struct RunOptions {
  bool close_stdin = false;     // start it with descriptor 0 closed
  uid_t uid = 0;                // when not 0, run it as this user (and group), without groups
  long nproc_limit = 0;         // when not 0, RLIMIT_NPROC for it
  std::vector<std::string> env; // NAME=value entries that it gets besides the test's own
  std::chrono::seconds limit{20};
  bool own_group = false; // run it in a process group of its own, as a shell runs a job
  int err_fd = -1;        // when not -1, its standard error in place of the one captured in `err`
};

struct RunResult {
  int status = -1; // exit status, or -1 when it did not exit normally
  int signal = 0;  // the signal that ended it, or 0 when it exited
  std::string out; // standard output
  std::string err; // standard error: the transcript
  double seconds = 0;
  double cpu_seconds = 0; // user + system, with the children it waited for
  long max_rss_kib = 0;   // peak resident set of it and its children
  long wakeups = 0;       // voluntary context switches: each time it waited and was woken
  long preemptions = 0;   // involuntary context switches
  bool timed_out = false;
};

class Running {
public:
  Running(const std::vector<std::string>& argv, const RunOptions& options = {});
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  ~Running();
  /// Sends `signal` to the program.
  void signal(int signal);
  /// Sends `signal` to the program's process group, as a terminal's Ctrl-C does to a
  /// foreground job: it needs RunOptions::own_group.
  void signal_group(int signal);
  /// Waits for the end (killing it past the limit) and collects its output.
  RunResult finish();

private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::chrono::steady_clock::time_point started_;
  std::chrono::seconds limit_;
};

inline RunResult run_program(const std::vector<std::string>& argv, const RunOptions& options = {}) {
  return Running(argv, options).finish();
}

} // namespace test
