/*
 * Combines the run's own stop flag with caught signals, and owns the wake-up pipe.
 */
#include "run/stop_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "run/signals.h"

StopSignal::StopSignal() {
  int ends[2] = {-1, -1};
  // Non-blocking, so that wake() in a signal handler cannot hang on a full pipe.
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = errno;
    return;
  }
  read_end = ends[0];
  write_end = ends[1];
}

StopSignal::~StopSignal() {
  if (read_end >= 0) close(read_end);
  if (write_end >= 0) close(write_end);
}

bool stop_requested(const StopSignal& stop) {
  return stop.raised || (caught_signal() != 0 && !signals_held());
}

// Writes nothing to the pipe, so this alone wakes no waiting poll().
void request_stop(StopSignal& stop) { stop.raised = true; }
