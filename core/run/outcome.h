#pragma once
// How the run went, in one place: each step notes what happened, and the run's exit status is
// read from here at its end.

/// Notes, once, that the line `path` is gone, says so on stderr, and requests the stop.
void note_lost(const char* path, const char* reason);
/// Notes, once, that the line `path` cannot be set up as the run needs (a speed the device
/// refuses), says so on stderr, and ends the run as a lost line does: status 255, no more writes.
void note_setup_failure(const char* path, const char* reason);
/// Whether the line was lost.
bool line_lost();
/// The module answered ERROR to a line; the run goes on.
void note_error_answer();
/// An answer did not come within the timeout.
void note_silence();
/// Whether an answer did not come.
bool silence_noted();
/// Speed mode auto found no module: no "atcn" is sent.
void note_no_module();
/// Whether speed mode auto found no module.
bool no_module_found();
/// The run's exit status: a signal that stopped it over a lost line over no answer over an
/// ERROR answer over completion.
int outcome_status();
