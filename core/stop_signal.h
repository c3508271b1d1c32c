#pragma once
// A descriptor that becomes readable, for good, once `end` is raised: the reader's poll() and
// the writer's pauses wake on it instead of looking at the flag in a loop.

/// Creates the signal. False if the system has no descriptor to spare.
bool open_stop_signal();
/// The descriptor to poll for POLLIN.
int stop_fd();
/// Makes stop_fd() readable.
void signal_stop();
