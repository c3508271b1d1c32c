#pragma once
// Every write of a run to the port goes through here.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string_view>

struct Run;

/// When the writer last wrote, and how often it flushed the input.
struct WriteClock {
  /// The last write to the port; until the first, when the run started. Only the writer uses it.
  std::chrono::steady_clock::time_point last_write = std::chrono::steady_clock::now();
  /// How many bytes the last write took; 0 until the first (the line's memory counts their
  /// time on the line).
  std::size_t last_write_bytes = 0;
  /// How many times the writer has flushed the input queue. The reader reads it before it
  /// polls the line and again, under the transcript hold, before it reads: a flush in between
  /// took the bytes it was woken for.
  std::atomic<unsigned> flushes{0};
};

/// Writes `line` to the port; a failure is noted as a lost line. False once the line is lost.
bool write_line(Run& run, std::string_view line);
/// Milliseconds since the last write to the port, or since the run started.
long ms_since_last_write(const Run& run);
/// Drops what waits on the line's input, and says so to the reader.
void flush_input(Run& run);
