#pragma once
// The module's "OK" to "+++", told apart from bytes that only look like it. The module answers
// once its guard time of silence after "+++" has passed, never sooner: an "OK" line that ends
// before then is radio data, or a late answer of a run before, and no entry into command mode;
// one that ends well after it is radio data too. Where the guard time is not known, an "OK"
// sooner than the usual second is the module's only when nothing else came before it (the
// answers that follow must then be values: see answer_fit.h).

#include <atomic>
#include <chrono>
#include <limits>
#include <string>

/// When an "OK" counts, from the moment "+++" goes out.
struct PlusWindow {
  long from_ms = 1000;    ///< the module's guard time: never sooner
  long until_ms = 1250;   ///< the guard time, the line's time and a tolerance: never later
  bool first_ok = false;  ///< an "OK" at any other time counts if it is the first line
};

/// Shared by the writer, which sends "+++", and the reader, which sees the module's bytes.
struct PlusAnswer {
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::rep never = std::numeric_limits<Clock::rep>::max();
  /// When the last "+++" went out (from before its write), on the steady clock; never while no
  /// "+++" is out.
  std::atomic<Clock::rep> sent{never};
  std::atomic<Clock::rep> counts_from{never};
  std::atomic<Clock::rep> counts_until{never};
  std::atomic<bool> first_ok{false};
  /// An "OK" that counts has come since the last "+++"...
  std::atomic<bool> heard{false};
  /// ...this many ms after it.
  std::atomic<long> heard_after_ms{-1};
  /// An "OK" came too soon to count, this many ms after "+++"; -1: none.
  std::atomic<long> too_soon_ms{-1};
  /// An "OK" came too late to count, this many ms after "+++"; -1: none.
  std::atomic<long> too_late_ms{-1};
  /// Reader only: the last characters of the line being received, how many bytes it has, and
  /// whether lines came since the "+++" it last saw.
  std::string tail;
  std::size_t line_length = 0;
  bool lines_before = false;
  Clock::rep seen_sent = never;
};

/// Writer, right before it writes "+++": from now on an "OK" counts as `window` says.
void expect_plus_answer(PlusAnswer& answer, const PlusWindow& window);
/// Reader: one byte of the module's text, a line end as '\n'.
void take_plus_answer_byte(PlusAnswer& answer, char byte);
/// Whether an "OK" that counts has come since the last "+++".
bool plus_answered(const PlusAnswer& answer);
