#pragma once

/// The exit statuses of all three tools. The README and the man pages carry the same table.
enum ExitStatus : int {
  exit_completed = 0,     ///< the run completed
  exit_refused = 1,       ///< rfsend: an order was refused (too long; --api: no AT command);
                          ///< rfconfig --check: the module differs from the profile
  exit_usage = 2,         ///< wrong count, unknown port, speed mode or option, a value too long
  exit_error_answer = 3,  ///< --wait: the module answered ERROR to a line
  exit_no_answer = 4,     ///< --wait: no answer within the timeout; auto: no module found
  exit_signal_base = 128, ///< 128 + the number of the signal (SIGINT, SIGTERM, SIGHUP) that
                          ///< stopped the run, after command mode was left
  exit_port_failure = 255 ///< the port could not be opened, was not a serial port, was busy or
                          ///< was lost, a thread could not be started, or the output could
                          ///< not be written
};
