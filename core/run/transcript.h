#pragma once
// The transcript: what the run shows on the standard error stream, in the order the run's one
// loop makes it: an echo after the line it was written with, the module's bytes as they came,
// and the tool's own messages on lines of their own.
//
// Showing never waits for the terminal: what it does not take at once waits in a bounded
// queue, which the run's loop writes out as poll() says the terminal takes it. A run whose
// terminal takes nothing for a while goes on all the same; what does not fit is left out,
// and one line says how much. The shared description of standard error is never made
// non-blocking: the transcript writes through a description of its own, or only what poll()
// says the terminal takes.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "run/clock.h"
#include "run/progress_line.h"

/// What waits for the terminal at most: some 68 s of line time at 9600 bit/s.
inline constexpr std::size_t transcript_queue_limit = std::size_t{64} << 10;
/// How long the end of a run lets the terminal take what waits.
inline constexpr std::chrono::milliseconds transcript_end_wait{1000};

struct Transcript {
  explicit Transcript(int descriptor) : fd(descriptor) {}
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;
  ~Transcript();
  int fd;                  ///< where it goes: standard error for the tools
  bool line_open = false;  ///< the last byte shown was not a line end
  std::uint64_t shown = 0; ///< bytes shown so far: whether anything came after a mark
  /// Where `shown` stood at the end of the last text left out: what was shown from there on
  /// reached the terminal, or waits for it, whole. Text shown before it may sit before a gap
  /// (a heading that what follows the gap no longer has above it).
  std::uint64_t kept_from = 0;
  bool quiet = false;         ///< --quiet: show() shows nothing, show_message() still does
  int out = -1;               ///< where the bytes go: `fd` itself, or a description of its own
  bool own_out = false;       ///< `out` was opened for the transcript: it closes it at the end
  bool socket = false;        ///< `out` is a socket: sent without waiting
  bool may_block = false;     ///< a write to `out` could wait: only what poll() says has room
  bool broken = false;        ///< the terminal is gone (closed, an error): nothing more is written
  std::string waiting;        ///< shown, not yet taken by the terminal
  std::uint64_t left_out = 0; ///< bytes left out since the queue was last empty
  bool written_line_open = false; ///< the last byte written was not a line end
  ProgressLine progress;          ///< a run over many nodes: its status line on a terminal
};

/// Shows `text` in one piece, so that no reply byte falls inside it.
void show(Transcript& transcript, std::string_view text);
/// Shows one of the tool's own messages, such as "No answer from the module ...\n", on a line
/// of its own: after a line end when the transcript's last line is still open.
void show_message(Transcript& transcript, std::string_view text);
/// Shows transcript text (an echo, a heading, what a frame was) on a line of its own, as
/// show_message() places it; with --quiet, nothing.
void show_line(Transcript& transcript, std::string_view text);

/// Draws the status line with `text` (on a terminal, when due, and only while the terminal
/// keeps up: a status line never waits in the queue), or starts it, the first time, at `now`.
void show_progress(Transcript& transcript, std::string_view text, Time now);
/// Takes the status line off the terminal for good: the end of the run over many nodes.
void end_progress(Transcript& transcript);

/// The descriptor the loop watches for room while bytes wait for the terminal; -1 when none
/// wait.
int transcript_waiting_fd(const Transcript& transcript);
/// Writes what waits as far as the terminal takes it now (the loop calls it when poll() says
/// it has room); once it has taken all, says there what was left out meanwhile.
void write_transcript(Transcript& transcript);
/// The end of the transcript once its run has had its wait for the terminal: what still waits
/// is lost, and the line that says so reaches the terminal if it has room for it now.
void drop_transcript_rest(Transcript& transcript);
