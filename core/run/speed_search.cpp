#include "speed_search.h"

#include <string>

#include "outcome.h"
#include "run_state.h"
#include "speeds.h"

bool search_module_speed(Run& run, SpeedTry try_here) {
  for (const speed_t candidate : search_order) {
    if (candidate != search_order[0]) {
      show_message(run.transcript, "Trying " + std::to_string(rate_of(candidate)) + " bit/s\n");
    }
    if (std::string reason; !set_line_speed(run.link, candidate, reason)) {
      note_setup_failure(run, reason.c_str());
      return false;
    }
    if (try_here(run)) {
      show_message(run.transcript, "Found the module at " + std::to_string(rate_of(candidate)) +
                                       " bit/s (speed_mode " + mode_of(candidate) + ")\n");
      return true;
    }
    if (stop_requested(run.stop)) return false;
  }
  run.outcome.no_module.store(true);
  show_message(run.transcript,
               "No module answered on " + std::string(run.link.path) + " at any speed\n");
  return false;
}
