#pragma once
// The stop of a run: a flag raised once by the run itself, and a pipe that a caught signal
// (signals.h), or a test standing in for one, makes readable; the run's loop watches it.

#include "run/clock.h"

struct StopSignal {
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  bool raised = false;
  int read_end = -1;  ///< the loop polls it for POLLIN
  int write_end = -1; ///< a byte here stops the run: wake() it from a handler or another thread
  int error = 0;      ///< why the pipe could not be made; 0 when it was
  Time seen_at = Time::max(); ///< when the run's loop first saw the stop
};

/// Whether the stop has been requested, by the run or by a signal.
bool stop_requested(const StopSignal& stop);
/// Requests the stop from the run's own loop; later calls do nothing.
void request_stop(StopSignal& stop);
