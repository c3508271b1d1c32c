#pragma once
// The run's time. Every deadline and every "since" of a run is taken from its Clock: the
// monotonic clock for the tools, a simulated one for the tests that sweep time.

#include <chrono>

/// A moment on a run's clock.
using Time = std::chrono::steady_clock::time_point;
using Milliseconds = std::chrono::milliseconds;

struct Clock {
  Clock() = default;
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;
  virtual ~Clock() = default;
  virtual Time now() const = 0;
};

/// The monotonic clock.
struct SystemClock final : Clock {
  Time now() const override { return std::chrono::steady_clock::now(); }
};

/// `ms` milliseconds after `from`.
inline Time after_ms(Time from, long ms) { return from + Milliseconds(ms); }

/// Whole milliseconds from `from` to `to`, rounded up; 0 or less once `to` has passed.
inline long ms_between(Time from, Time to) {
  return static_cast<long>(std::chrono::ceil<Milliseconds>(to - from).count());
}
