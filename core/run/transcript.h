#pragma once
// The transcript: what the run shows on the standard error stream, and the one lock that keeps
// its order: the writer's echo after the line it was written with, the reader's bytes as they
// came, and the tool's own messages on lines of their own.
//
// Showing never waits for the terminal: what it does not take at once waits in a bounded
// queue, which the transcript's own thread writes out as the terminal takes it. A run whose
// terminal takes nothing for a while goes on all the same; what does not fit is left out,
// and one line says how much.

#include <pthread.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

using TranscriptHold = std::unique_lock<std::recursive_mutex>;

/// What waits for the terminal at most: some 68 s of line time at 9600 bit/s.
inline constexpr std::size_t transcript_queue_limit = std::size_t{64} << 10;
/// How long the end of a run lets the terminal take what waits.
inline constexpr std::chrono::milliseconds transcript_end_wait{1000};

/// The bytes on their way to the terminal; the transcript's own thread and the shows share it.
struct TranscriptQueue {
  std::mutex mutex;
  int out = -1;               ///< where the bytes go: `fd` itself, or a description of its own
  bool own_out = false;       ///< `out` was opened for the transcript: it closes it at the end
  bool socket = false;        ///< `out` is a socket: sent without waiting
  bool may_block = false;     ///< a write to `out` could wait: only what poll() says has room
  bool broken = false;        ///< the terminal is gone (closed, an error): nothing more is written
  std::string waiting;        ///< shown, not yet taken by the terminal
  std::uint64_t left_out = 0; ///< bytes left out since the queue was last empty
  bool written_line_open = false; ///< the last byte written was not a line end
  int wake_read = -1;             ///< the thread's wake-up: something waits, or the end
  int wake_write = -1;
  bool ending = false;
  std::chrono::steady_clock::time_point end_by{};
  pthread_t thread{};
  bool may_start = false; ///< the run has begun: the thread starts when the terminal is behind
  bool started = false;
};

struct Transcript {
  explicit Transcript(int descriptor) : fd(descriptor) {}
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;
  ~Transcript();
  int fd; ///< where it goes: standard error for the tools
  std::recursive_mutex mutex;
  bool line_open = false; ///< the last byte shown was not a line end
  bool quiet = false;     ///< --quiet: show() shows nothing, show_message() still does
  TranscriptQueue queue;
};

/// Holds the transcript while the result lives: the reader shows no byte meanwhile. The
/// writer holds it around a write to the port and that line's echo, so that no answer shows
/// before the echo; the thread that holds it may go on showing. Holding it never waits for
/// the terminal.
[[nodiscard]] TranscriptHold hold_transcript(Transcript& transcript);
/// Shows `text` in one piece, so that no reply byte falls inside it.
void show(Transcript& transcript, std::string_view text);
/// Shows one of the tool's own messages, such as "No answer from the module ...\n", on a line
/// of its own: after a line end when the transcript's last line is still open.
void show_message(Transcript& transcript, std::string_view text);

/// The start of the run's transcript: from here the thread that writes what the terminal did
/// not take at once starts once the terminal first falls behind.
void start_transcript(Transcript& transcript);
/// The end of the run's transcript: lets the terminal take what waits, for at most
/// transcript_end_wait, says what was left out where the terminal still takes it, and ends
/// the thread. Shows after it are written as the terminal takes them at once, or left out.
void end_transcript(Transcript& transcript);
