#pragma once
// The reader thread, the command-mode sequence and the end of a run.

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// The stop flag: raised once, when the last line has gone out or the line was lost.
extern std::atomic<int> end;
/// Speed mode auto: find the module's speed before the tool's lines.
extern bool auto_speed;

inline constexpr long guard_time_ms = 2000; ///< after "+++", before the first line
inline constexpr long pacing_ms = 50;       ///< after each line and its echo
inline constexpr long end_poll_ms = 500;    ///< between two looks at `end` in wait_for_end()

/// Shows what the module sends, until `end` is raised or the line is lost.
int read_serial();
/// Starts the reader thread. False, after printing why on stdout, if it could not start.
bool start_reader();
/// Starts `writer` as the writer thread. False, after printing why on stdout, if it could not.
bool start_writer(int (*writer)());

/// Writes "+++", shows it, and waits the guard time, or with --wait for the module's "OK"
/// (speed mode auto: tries each speed in turn). False once the line is lost or the module
/// stayed silent.
bool enter_command_mode();
/// Writes `line`, shows `echo`, and waits the pacing delay, or with --wait for the answer,
/// which goes to `reply`. False once the line is lost or the module stayed silent.
bool send_command(std::string_view line, std::string_view echo, std::string* reply = nullptr);
/// Writes "atcn\r\n" and shows `echo`; with --wait, waits for the "OK". Reports a module
/// that stayed silent. False when the line is lost or there was no answer.
bool leave_command_mode(std::string_view echo = "");

/// A line that a writer thread sends: the bytes for the port, what the transcript shows in
/// their place, and the name of its answer in --json.
struct ToolLine {
  const char* line;
  const char* echo;
  const char* key;
};

/// The writer thread's sequence over `lines`: command mode, each line in turn with its echo
/// (with --wait, the answer to line i goes to replies[i]), "atcn", and `end` raised.
void send_lines(const ToolLine* lines, std::size_t count, std::optional<std::string>* replies);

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
