#pragma once
// Answer-driven runs (--wait): the reader hands each complete answer line to the writer
// through one small locked channel, and the writer waits on it instead of sleeping.

#include <string>

/// Reader: one complete answer line, without its line end.
void post_answer(std::string line);
/// Writer: takes the next answer line. False when none came within `timeout_ms` or the stop
/// was requested.
bool await_answer(std::string& line, long timeout_ms);
/// Writer: forgets the lines not taken yet, before a line whose answer it will wait for.
void drop_answers();

/// Waits up to `timeout_ms` for an "OK" line, passing over any other. No "OK" is noted as
/// silence, unless `is_a_try` (the speed search tries again).
bool await_ok(long timeout_ms, bool is_a_try = false);
/// Waits up to `timeout_ms` for the answer to the line just sent, into `reply`. An ERROR is
/// noted and the run goes on; no answer is noted as silence.
bool await_reply(long timeout_ms, std::string* reply);
