#pragma once
// Waiting: fixed sleeps, and pauses that a stop cuts short.

struct Run;

/// A timer descriptor of the run's own for its pauses.
struct PauseTimer {
  PauseTimer();
  ~PauseTimer();
  PauseTimer(const PauseTimer&) = delete;
  PauseTimer& operator=(const PauseTimer&) = delete;
  int fd = -1; ///< -1 when the system had none: pauses then poll, a little late on long waits
};

/// Sleeps `ms` milliseconds, resuming after signals.
void sleep_ms(long ms);
/// Waits `ms` milliseconds, or until the stop is requested. True when the full time passed.
bool pause_ms(Run& run, long ms);
