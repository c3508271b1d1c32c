#pragma once
// A line written to the line and its echo on the transcript, as one step: an answer, however
// fast, shows after the echo, and with --wait it is matched to the line it answers.

#include <string_view>

struct Run;

/// A line for the module and what the transcript shows in its place.
struct EchoedLine {
  std::string_view bytes;
  std::string_view echo;
};

/// Writes the line's bytes and shows its echo. With --wait, what arrived before the write is
/// no answer to it: what waits on the line is taken first, and dropped. False once the line
/// is lost.
bool write_echoed(Run& run, const EchoedLine& line);
/// Writes "+++" and shows it. With --wait the input queue is flushed first (a stale "OK" from
/// an earlier run, radio data) and a fresh answer line begins. False once the line is lost.
bool write_plus(Run& run);

/// What a frame's write does with what came before it.
enum class FrameStart {
  keep_answers, ///< answers to frames still in flight keep
  drop_answers, ///< only a later answer counts
  flush_input,  ///< the input is flushed too (a try of speed mode auto: what came at another
                ///< speed is no frame)
};
/// API mode: writes a frame, after what `start` says.
bool write_frame(Run& run, std::string_view frame, FrameStart start);
