#pragma once
// The reader thread: takes whatever the module sends and hands each byte to the run's
// protocol, which shows it on the transcript or posts it as an answer.

#include <pthread.h>

struct Run;

struct ReaderThread {
  pthread_t thread{};
  bool started = false;
};

/// Reads what the module sends until the stop is requested or the line is lost.
void read_serial(Run& run);
/// Starts the reader thread on `run`. False, after printing why, if it could not.
bool start_reader(Run& run);
/// Waits for the reader thread to end, when it was started; the stop must have been requested.
void join_reader(Run& run);
