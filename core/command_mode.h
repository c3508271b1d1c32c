#pragma once
// The reader thread, the command-mode sequence and the end of a run.

#include <atomic>
#include <string_view>

/// The stop flag: raised once, when the last line has gone out or the line was lost.
extern std::atomic<int> end;

inline constexpr long guard_time_ms = 2000; ///< after "+++", before the first line
inline constexpr long pacing_ms = 50;       ///< after each line and its echo
inline constexpr long end_poll_ms = 500;    ///< between two looks at `end` in wait_for_end()

/// Shows what the module sends, until `end` is raised or the line is lost.
int read_serial();
/// Starts the reader thread. False, after printing why on stdout, if it could not start.
bool start_reader();
/// Starts `writer` as the writer thread. False, after printing why on stdout, if it could not.
bool start_writer(int (*writer)());

/// Writes "+++", shows it, and waits the guard time. False once the line is lost.
bool enter_command_mode();
/// Writes `line`, shows `echo`, and waits the pacing delay. False once the line is lost.
bool send_command(std::string_view line, std::string_view echo);
/// Writes "atcn\r\n". False once the line is lost.
bool leave_command_mode();

/// Raises `end` and wakes every wait on it; later calls do nothing.
void raise_end();
/// Reports, once, that the line is gone, and raises `end`.
void report_lost(const char* reason);
/// The main thread's wait: looks at `end`, then every 500 ms, until it is raised.
void wait_for_end();
/// Raises `end`, joins the threads, and returns the run's exit status.
int finish_run();
/// The writer-thread form of a run: starts the reader and `writer`, waits for `end`, and
/// returns the run's exit status.
int run_with_writer(int (*writer)());
