#pragma once
// A line written to the port and its echo on the transcript, as one step: an answer, however
// fast, shows after the echo, and with --wait it is matched to the line it answers.

#include <functional>
#include <string_view>

#include "run/transcript.h"

struct Run;

/// Writes `line` and shows `echo`. With --wait, what arrived before the write is no answer to
/// it: the reader first takes what is waiting on the line, and it is dropped. False once the
/// line is lost.
bool write_echoed(Run& run, std::string_view line, std::string_view echo);
/// Writes "+++" and shows it. With --wait the input queue is flushed first (a stale "OK" from
/// an earlier run, radio data) and a fresh answer line begins. False once the line is lost.
bool write_plus(Run& run);
/// API mode: writes a frame under the transcript's hold, after which, with `drop_earlier`, only
/// a later answer counts (without it, answers to frames still in flight keep); with
/// `fresh_start` the input queue is flushed first (a try of speed mode auto: what came at
/// another speed is no frame).
bool write_frame(Run& run, std::string_view frame, bool fresh_start, bool drop_earlier = true);
/// Lets the reader take the bytes waiting on the line: up to 100 looks of 1 ms, fewer once
/// `done` says so or the stop comes. A line that never falls quiet (radio data) holds the writer
/// up no longer. `hold`, when given, is let go during each look, so that the reader can show;
/// without one, the transcript is held once at the end, so that a byte the reader has read is
/// also taken.
void let_reader_catch_up(Run& run, const std::function<bool()>& done = {},
                         TranscriptHold* hold = nullptr);
/// Whether bytes wait on the line that the reader has not taken yet.
bool input_waiting(const Run& run);
