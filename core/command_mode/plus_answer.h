#pragma once
// The module's "OK" to "+++", told apart from bytes that only look like it. The module answers
// once its guard time of silence after "+++" has passed, never sooner: an "OK" line that ends
// before then is radio data, or a late answer of a run before, and no entry into command mode.

#include <atomic>
#include <chrono>
#include <limits>
#include <string>

/// Shared by the writer, which sends "+++", and the reader, which sees the module's bytes.
struct PlusAnswer {
  using Clock = std::chrono::steady_clock;
  /// From when an "OK" line counts, on the steady clock; never while no "+++" is out.
  std::atomic<Clock::rep> counts_from{std::numeric_limits<Clock::rep>::max()};
  /// An "OK" that counts has come since the last "+++".
  std::atomic<bool> heard{false};
  /// Reader only: the last characters of the line being received.
  std::string tail;
};

/// Writer, right before it writes "+++": an "OK" counts from `guard_time_ms` after now.
void expect_plus_answer(PlusAnswer& answer, long guard_time_ms);
/// Reader: one byte of the module's text, a line end as '\n'.
void take_plus_answer_byte(PlusAnswer& answer, char byte);
/// Whether an "OK" that counts has come since the last "+++".
bool plus_answered(const PlusAnswer& answer);
