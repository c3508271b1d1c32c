#pragma once
// Every write of a run to the line goes through here.

#include <string_view>

#include "run/clock.h"

struct Run;

/// When the run last wrote, and how often it flushed the input.
struct WriteClock {
  Time last_write{};    ///< the last write to the line; until the first, when the run started
  unsigned flushes = 0; ///< how many times the run has flushed the line's input
};

/// Writes `line` to the line; a failure is noted as a lost line. False once the line is lost.
bool write_line(Run& run, std::string_view line);
/// Milliseconds since the last write to the line, or since the run started.
long ms_since_last_write(const Run& run);
/// Drops what waits on the line's input (a frame begun in it is gone too).
void flush_input(Run& run);
