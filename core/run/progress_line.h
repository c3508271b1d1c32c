#pragma once
// The status line of a run over many nodes: one line on a terminal's standard error, redrawn
// in place ("nodes 112/250 answered, 3 failed, 4.1 s") and cleared at the end. Pure: each
// function returns the bytes to write, and the run writes them where it writes the transcript.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

/// How far a run over many nodes has come.
struct NodeProgress {
  bool discovering = false; ///< the discovery runs: `found` counts its records so far
  std::size_t found = 0;    ///< nodes the discoveries found
  std::size_t answered = 0; ///< nodes whose every request is answered
  std::size_t failed = 0;   ///< nodes that could not be reached
};

/// "nodes 112/250 answered, 3 failed, 4.1 s", or while the discovery runs "discovery: 37
/// nodes, 1.2 s".
std::string progress_text(const NodeProgress& progress, std::chrono::milliseconds elapsed);

/// What the screen shows of the status line.
struct ProgressLine {
  using Clock = std::chrono::steady_clock;
  bool started = false;      ///< start_progress() made it
  bool on = false;           ///< standard error is a terminal
  Clock::time_point since{}; ///< the start of what the person waits for
  bool at_line_start = true; ///< the transcript's last byte ended a line
  std::size_t shown = 0;     ///< the length of the status line on the screen; 0: none
  std::string text;          ///< what it shows
  Clock::time_point due{};   ///< no redraw before this
};

/// The least time between two drawings; also the first one's delay, so that a short run
/// shows none.
constexpr std::chrono::milliseconds progress_interval{100};
constexpr std::chrono::milliseconds first_progress_after{500};

/// Whether standard error (`fd`) takes a status line: a terminal only, never a pipe or a file.
bool progress_wanted(int fd);
/// A status line for a run that starts at `now`, on when `on`.
ProgressLine start_progress(bool on, ProgressLine::Clock::time_point now);

/// The bytes that draw `text` over the line: empty when it is off, when the transcript's last
/// line is unfinished, before it is due, or when the screen shows `text` already.
std::string redraw_progress(ProgressLine& line, std::string_view text,
                            ProgressLine::Clock::time_point now);
/// The bytes that take the status line off the screen, the cursor back at the line's start;
/// empty when none shows. Before every piece of the transcript, and at the end of the run.
std::string clear_progress(ProgressLine& line);
/// Notes that `bytes` of the transcript went to the screen after clear_progress().
void transcript_shown(ProgressLine& line, std::string_view bytes);
