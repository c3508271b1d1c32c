#pragma once

#include "command_mode/plus_answer.h"
#include "module/discovery_time.h"
#include "run/protocol.h"

struct Run;

/// How far the module is into command mode, as the run knows it.
struct CommandModeState final : SessionState {
  bool plus_sent = false; ///< "+++" went out: the module is in command mode or may enter it
  bool entered = false;   ///< it answered "OK", or the guard time passed
  /// The module's NT as the run knows it.
  long discovery_time_ms = default_discovery_time_ms;
  /// The run set NT or read it: discovery_time_ms is the module's, not its default.
  bool discovery_time_known = false;
  /// Whether the module's "OK" to the last "+++" came.
  PlusAnswer plus_answer;
};

/// A new run's command-mode state.
std::unique_ptr<SessionState> make_command_mode_state(const Protocol& protocol);
/// The command-mode state of `run`, which speaks command mode.
CommandModeState& command_mode_of(Run& run);
