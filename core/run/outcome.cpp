/*
 * Keeps the failures of a session as flags and turns them, together with the answers, into one
 * exit status. A lost line or a failed setup also requests the stop, while silence only sets its
 * flag.
 */
#include "run/outcome.h"

#include <string>
#include <utility>

#include "base/exit_status.h"
#include "line/speeds.h"
#include "run/run_state.h"
#include "run/signals.h"
#include "run/transcript.h"

void note_lost(Run& run, const char* reason) {
  // The exchange returns the old flag, so only the first failure prints; a setup failure shares
  // the flag and is silent after a loss.
  if (!std::exchange(run.outcome.lost, true)) {
    show_message(run.transcript,
                 "Lost the serial port " + std::string(run.link.path) + " - " + reason + "\n");
  }
  request_stop(run.stop);
}

void note_setup_failure(Run& run, const char* reason) {
  if (!std::exchange(run.outcome.lost, true)) {
    show_message(run.transcript, "Unable to set up the serial port " + std::string(run.link.path) +
                                     " - " + reason + "\n");
  }
  request_stop(run.stop);
}

void note_silence(Run& run) {
  // A stop or a lost line can also leave a step unanswered, which says nothing about the module.
  if (!stop_requested(run.stop) && !run.outcome.lost) run.outcome.silent = true;
}

std::string silence_line(const Run& run) {
  return "No answer from the module on " + std::string(run.link.path) + " at " +
         std::to_string(rate_of(run.link.speed)) + " bit/s\n";
}

int run_status(const Run& run, const std::vector<Answer>& answers) {
  if (const int signal = caught_signal(); signal != 0) return exit_signal_base + signal;
  if (run.outcome.lost) return exit_port_failure;
  bool silent = run.outcome.silent || run.outcome.no_module || run.outcome.remote_silent;
  bool error = run.outcome.error_answer;
  bool refused = false;
  // All answers are gathered before a status is chosen, so their order does not matter: one
  // refused and a later one unanswered give exit_no_answer.
  for (const Answer& answer : answers) {
    silent = silent || answer.status == AnswerStatus::no_answer ||
             answer.status == AnswerStatus::transmission_failed;
    error = error || refused_by_module(answer);
    refused = refused || answer.status == AnswerStatus::refused;
  }
  if (silent) return exit_no_answer;
  if (error) return exit_error_answer;
  return refused ? exit_refused : exit_completed;
}
