#pragma once
// The stop of a run, in one place: a flag raised once, and a descriptor that becomes readable
// for good at that moment, so that the reader's poll() and every wait of the writer wake on it
// instead of looking at the flag in a loop.

/// Creates the descriptor. False, after saying so on stderr ("Unable to start - ..."), if the
/// system has no descriptor to spare.
bool open_stop_signal();
/// The descriptor to poll for POLLIN.
int stop_fd();
/// Whether the stop has been requested.
bool stop_requested();
/// Requests the stop: raises the flag and makes stop_fd() readable; later calls do nothing.
void request_stop();
