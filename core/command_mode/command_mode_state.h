#pragma once

#include "command_mode/discovery_time.h"
#include "command_mode/plus_answer.h"

/// How far the module is into command mode, as the run knows it.
struct CommandModeState {
  bool plus_sent = false; ///< "+++" went out: the module is in command mode or may enter it
  bool entered = false;   ///< it answered "OK", or the guard time passed
  /// The module's NT as the run knows it.
  long discovery_time_ms = default_discovery_time_ms;
  /// The run set NT or read it: discovery_time_ms is the module's, not its default.
  bool discovery_time_known = false;
  /// Whether the module's "OK" to the last "+++" came.
  PlusAnswer plus_answer;
};
