#include "run/speed_search.h"

#include <string>

#include "line/speeds.h"
#include "run/outcome.h"
#include "run/run_state.h"

namespace {

enum class Search { found, none, ended };

// One search over the speeds with `try_here`. Each try says its speed before it starts: a try
// that finds nothing takes a while, and the terminal is never blank meanwhile.
Search search_once(Run& run, SpeedTry try_here) {
  for (const speed_t candidate : search_order) {
    show_message(run.transcript, "Trying " + std::to_string(rate_of(candidate)) + " bit/s\n");
    if (std::string reason; !run.line.set_speed(candidate, reason)) {
      note_setup_failure(run, reason.c_str());
      return Search::ended;
    }
    if (try_here(run)) {
      show_message(run.transcript, "Found the module at " + std::to_string(rate_of(candidate)) +
                                       " bit/s (speed_mode " + mode_of(candidate) + ")\n");
      return Search::found;
    }
    if (stop_requested(run.stop)) return Search::ended;
  }
  return Search::none;
}

} // namespace

bool search_module_speed(Run& run, SpeedTry try_here, SpeedTry patient_try) {
  Search search = search_once(run, try_here);
  if (search == Search::none && patient_try != nullptr) search = search_once(run, patient_try);
  if (search != Search::none) return search == Search::found;
  run.outcome.no_module = true;
  show_message(run.transcript,
               "No module answered on " + std::string(run.link.path) + " at any speed\n");
  return false;
}
