#pragma once
// How the session with the module went, beside the answers to the tool's requests: each step
// notes what happened, and the exit status is computed from this and the answers.

#include <string>
#include <vector>

#include "catalog/request.h"

struct Run;

struct Outcome {
  bool lost = false;          ///< the line is gone, or cannot be set up
  bool silent = false;        ///< the module did not answer a step of the session
  bool error_answer = false;  ///< it answered ERROR to a step of the session (atcn, AC)
  bool no_module = false;     ///< speed mode auto found none: nothing to leave
  bool remote_silent = false; ///< a remote module did not take a step (its AC)
};

/// Notes, once, that the line is gone, says so ("Lost the serial port PATH - REASON"), and
/// requests the stop.
void note_lost(Run& run, const char* reason);
/// Notes, once, that the line cannot be set up as the run needs (a speed the device refuses),
/// says so, and ends the run as a lost line does: status 255, no more writes.
void note_setup_failure(Run& run, const char* reason);
/// A step of the session got no answer in time; a stop is none.
void note_silence(Run& run);

/// "No answer from the module on PATH at RATE bit/s", with its line end: what both protocols
/// say of a module that stayed silent.
std::string silence_line(const Run& run);

/// The run's exit status: a signal that stopped it over a lost line over no answer over an
/// ERROR over a request refused over completion.
int run_status(const Run& run, const std::vector<Answer>& answers);
