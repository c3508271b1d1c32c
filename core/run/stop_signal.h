#pragma once
// The stop of a run: a flag raised once, and a descriptor that becomes readable for good at
// that moment, so that the reader's poll() and every wait of the writer wake on it instead of
// looking at the flag in a loop. A caught signal (signals.h) writes to the same descriptor.

#include <atomic>

struct StopSignal {
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  std::atomic<bool> raised{false};
  int read_end = -1;  ///< poll it for POLLIN
  int write_end = -1; ///< the byte that wakes every wait goes here
  int error = 0;      ///< why the pipe could not be made; 0 when it was
};

/// Whether the stop has been requested, by the run or by a signal.
bool stop_requested(const StopSignal& stop);
/// Requests the stop: raises the flag and makes the descriptor readable; later calls do nothing.
void request_stop(StopSignal& stop);
