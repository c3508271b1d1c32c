#pragma once
// Answer-driven runs (--wait): the reader hands each complete answer line to the writer
// through one small locked channel, and the writer waits on it instead of sleeping.

#include <string>

/// Whether the run waits for the module's answers (--wait, --json, speed mode auto).
extern bool wait_for_answers;
/// How long each wait for an answer may take, in ms (--timeout).
extern long answer_timeout_ms;

/// Reader: one complete answer line, without its line end.
void post_answer(std::string line);
/// Writer: takes the next answer line. False when none came within `timeout_ms` or `end`
/// was raised.
bool await_answer(std::string& line, long timeout_ms);
/// Writer: forgets the lines not taken yet, before a line whose answer it will wait for.
void drop_answers();
/// Wakes a writer waiting for an answer; raise_end() calls it.
void wake_answer_waiter();
