#pragma once

#include "run_options.h"
#include "serial_link.h"

/// What every step of a run works on: the line and the run's options. The threads get it by
/// pointer when they start; it outlives them.
struct Session {
  SerialLink& link;
  const RunOptions& options;
};
