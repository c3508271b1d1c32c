#pragma once

/// The options of a run, filled by the command line.
struct RunOptions {
  bool wait_for_answers = false; ///< -w, --wait (also --json and speed mode auto)
  long answer_timeout_ms = 2000; ///< --timeout: the longest wait for one answer
  bool json_output = false;      ///< --json: the answers as JSON on stdout
  bool auto_speed = false;       ///< speed mode auto: find the module's speed first
  /// --api: 0 AT command mode; 1 API mode (AP=1), 2 with escaped bytes (AP=2, --api=escaped).
  int api_mode = 0;
};
