#include "outcome.h"

#include <atomic>
#include <string>

#include "exit_status.h"
#include "signals.h"
#include "stop_signal.h"
#include "transcript.h"

namespace {
// Written by the reader and the writer; read by the writer and main.
std::atomic<bool> lost{false};
std::atomic<bool> error_answer{false};
std::atomic<bool> silent{false};
std::atomic<bool> no_module{false};
} // namespace

void note_lost(const char* path, const char* reason) {
  if (!lost.exchange(true)) {
    show_message("Lost the serial port " + std::string(path) + " - " + reason + "\n");
  }
  request_stop();
}

void note_setup_failure(const char* path, const char* reason) {
  if (!lost.exchange(true)) {
    std::fprintf(stderr, "Unable to set up the serial port %s - %s\n", path, reason);
  }
  request_stop();
}

bool line_lost() { return lost.load(); }

void note_error_answer() { error_answer.store(true); }

void note_silence() {
  if (!lost.load()) silent.store(true);
}

bool silence_noted() { return silent.load(); }

void note_no_module() { no_module.store(true); }

bool no_module_found() { return no_module.load(); }

int outcome_status() {
  if (const int signal = caught_signal(); signal != 0) return exit_signal_base + signal;
  if (lost.load()) return exit_port_failure;
  if (silent.load() || no_module.load()) return exit_no_answer;
  return error_answer.load() ? exit_error_answer : exit_completed;
}
