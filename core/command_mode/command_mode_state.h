#pragma once

#include "command_mode/discovery_time.h"
#include "command_mode/plus_answer.h"
#include "run/clock.h"

/// What the line's record told of the run before: when its last byte left the line, on this
/// run's clock, and the module's guard time as this user's run knew it (0: not known).
struct RunBefore {
  bool known = false;
  Time last_byte{};
  long guard_time_ms = 0;
};

/// How far the module is into command mode, as the run knows it.
struct CommandModeState {
  bool plus_sent = false; ///< "+++" went out: the module is in command mode or may enter it
  bool entered = false;   ///< it answered "OK", or the guard time passed
  bool atcn_sent = false; ///< the session was closed with atcn, not after a signal
  /// The module's NT as the run knows it.
  long discovery_time_ms = default_discovery_time_ms;
  /// The run set NT or read it: discovery_time_ms is the module's, not its default.
  bool discovery_time_known = false;
  /// Whether the module's "OK" to the last "+++" came, and when one counts.
  PlusAnswer plus_answer;

  /// What the line's record told of the run before this one.
  RunBefore run_before;
  /// The run kept quiet for the rest of the run before's guard time: once, before its first
  /// "+++".
  bool quiet_kept = false;
  /// How long before that "+++" the run before ended; -1 when no record told.
  long since_run_before_ms = -1;
  /// The module's guard time as this run learned it (read or set, or how soon the module
  /// answered "+++"); 0 while it has not.
  long learned_guard_time_ms = 0;
  /// Learned exactly, read or set: the next run may take it from the record.
  bool guard_time_exact = false;
};
