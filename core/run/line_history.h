#pragma once
// What a run knows of the line's past and of the module's guard time, whatever protocol it
// speaks: what the line's record said of the run before, and what this run learned of the
// guard time (a read or a set of GT goes through either protocol). The run's end leaves it in
// the record for the next run.

#include "run/clock.h"

struct LineHistory {
  /// The record told of a run before: when its last byte left the line, on this run's clock.
  bool run_before = false;
  Time last_byte{};
  /// The module's guard time as this user's run before knew it; 0: not known.
  long recorded_guard_time_ms = 0;
  /// The module's guard time as this run learned it (read or set, or how soon the module
  /// answered "+++"); 0 while it has not.
  long learned_guard_time_ms = 0;
  /// Learned exactly, read or set: the next run may take it from the record.
  bool guard_time_exact = false;
};
