#pragma once
// The run's one loop. Every wait of a run is here, in one poll() (Line::wait) on the line, the
// stop's pipe, the terminal while the transcript has bytes for it, and the next deadline. What
// the line holds is read in whole chunks and handed to the protocol, which shows it and posts
// its answers; the transcript is written as the terminal takes it. The run's steps are plain
// code that writes its lines when their time comes and then waits here for what it needs.

#include <functional>
#include <string_view>

#include "run/clock.h"

struct Run;

/// What the loop knows of the line's input.
struct LineInput {
  Time last_byte{};   ///< when the last chunk came; until the first, when the run started
  Time quiet_since{}; ///< the last chunk, or the protocol's last word on a quiet line
  /// The last span the run did not see: the process was stopped (SIGCONT ended it), or a wait
  /// woke far past its deadline. Empty (both the start's) until one comes.
  Time unseen_from{};
  Time unseen_until{};
  /// The soonest the chunk being taken may have come: when it was read, or for the first one
  /// after an unseen span, that span's start.
  Time chunk_from{};
  bool unseen_unread = false; ///< no chunk has been read since the last unseen span
};

/// A wait that ends this long past its deadline or more was no wait the run saw through: the
/// process was stopped or not run.
inline constexpr long unseen_after_ms = 1000;

/// Whether the run missed time since `since`: a stop, or a wake-up far past its deadline.
bool unseen_since(const LineInput& input, Time since);

/// Runs the loop until `done()` holds, `deadline` passes or the stop comes. At the deadline it
/// first takes what waits on the line: bytes that came in time count. True when done() held.
bool run_until(Run& run, Time deadline, const std::function<bool()>& done = {});
/// Runs the loop for `ms` milliseconds, or until the stop. True when the full time passed.
bool pause_ms(Run& run, long ms);
/// Takes what the line holds now, without waiting: a chunk at a time, up to a bound, so that a
/// line that never falls quiet (radio data) holds the run up no longer.
void take_waiting(Run& run);

/// Whether a wait after the stop looks at the line for a hang-up.
enum class HangUp { ignored, noted };
/// Waits until `deadline` with the line's input left unread (after the stop, or at the end):
/// the transcript goes on being written. With HangUp::noted, a hang-up of the line is noted as
/// a lost line, looked for at least once. Only a second signal cuts it short (it ends the
/// process).
void hold_until(Run& run, Time deadline, HangUp hang_up);
/// Writes all of `bytes` to the line, waiting in the loop for room until `deadline`. 0, or
/// the errno that stopped it (ETIMEDOUT past the deadline).
int write_before(Run& run, std::string_view bytes, Time deadline);
/// The end of the run's transcript: lets the terminal take what waits, for at most
/// transcript_end_wait, says what was left out where the terminal still takes it.
void finish_transcript(Run& run);

/// Milliseconds since the line's last chunk came, or since the run started.
long ms_since_line_input(const Run& run);
