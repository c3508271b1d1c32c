#pragma once
// SIGINT, SIGTERM and SIGHUP during a run: the first stops the run, which then leaves the
// module's command mode before the tool ends; a second ends the tool at once.

/// Installs the handlers, and ignores SIGPIPE, so that a closed standard error or output
/// cannot end the tool before it has left command mode. Call once the stop signal exists.
void catch_signals();
/// The number of the signal that stopped the run, or 0.
int caught_signal();
