#pragma once
// The transcript: what the run shows on the standard error stream, and the one lock that keeps
// its order: the writer's echo after the line it was written with, the reader's bytes as they
// came, and the tool's own messages on lines of their own.

#include <mutex>
#include <string_view>

using TranscriptHold = std::unique_lock<std::recursive_mutex>;

struct Transcript {
  explicit Transcript(int descriptor) : fd(descriptor) {}
  int fd; ///< where it goes: standard error for the tools
  std::recursive_mutex mutex;
  bool line_open = false; ///< the last byte shown was not a line end
};

/// Holds the transcript while the result lives: the reader shows no byte meanwhile. The
/// writer holds it around a write to the port and that line's echo, so that no answer shows
/// before the echo; the thread that holds it may go on showing.
[[nodiscard]] TranscriptHold hold_transcript(Transcript& transcript);
/// Shows `text` in one piece, so that no reply byte falls inside it.
void show(Transcript& transcript, std::string_view text);
/// Shows one of the tool's own messages, such as "No answer from the module ...\n", on a line
/// of its own: after a line end when the transcript's last line is still open.
void show_message(Transcript& transcript, std::string_view text);
