#pragma once

#include "catalog/request.h"
#include "run/protocol.h"

/// What the run shows on standard error.
enum class Verbosity {
  transcript, ///< the transcript and the tool's own messages
  quiet,      ///< -q, --quiet: the tool's own messages only (errors, hints, the summary)
};

/// The options of a run, filled by the command line.
struct RunOptions {
  bool wait_for_answers = false; ///< -w, --wait (also --json, --api and speed mode auto)
  long answer_timeout_ms = 2000; ///< --timeout: the longest wait for one answer
  /// --guard-time: the module's GT; its "OK" to "+++" comes no sooner.
  long module_guard_time_ms = 1000;
  bool json_output = false; ///< --json: the answers as JSON on stdout
  long lock_wait_s = 0;     ///< --lock-wait: seconds to wait for another program's lock
  bool auto_speed = false;  ///< speed mode auto: find the module's speed first
  /// How the run speaks to the module: command mode, or --api's frames. The command line
  /// sets it (command mode unless --api says otherwise); a run needs one.
  const Protocol* protocol = nullptr;
  /// Which module the tool's requests go to: the one on the line unless --remote says.
  Target target;
  Verbosity verbosity = Verbosity::transcript;
};
