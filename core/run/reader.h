#pragma once
// The reader thread: shows on the transcript whatever the module sends.

#include "session.h"

/// Shows what the module sends, until the stop is requested or the line is lost; with --wait
/// it also posts each complete line as an answer.
void read_serial(const Session& session);
/// Starts the reader thread on `session`. False, after printing why on stdout, if it could not.
bool start_reader(Session& session);
/// Waits for the reader thread to end, when it was started; the stop must have been requested.
void join_reader();
