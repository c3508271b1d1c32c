/*
 * Sets the line to each speed of search_order in turn and runs the caller's try there. The first
 * success ends the search and leaves the line at that speed.
 */
#include "speed_search.h"

#include <string>

#include "outcome.h"
#include "speeds.h"
#include "stop_signal.h"
#include "transcript.h"

bool search_module_speed(const Session& session, SpeedTry try_here) {
  for (const speed_t candidate : search_order) {
    if (candidate != search_order[0]) {
      show_message("Trying " + std::to_string(rate_of(candidate)) + " bit/s\n");
    }
    if (!set_line_speed(session.link, candidate)) return false;
    if (try_here(session)) {
      show_message("Found the module at " + std::to_string(rate_of(candidate)) +
                   " bit/s (speed_mode " + mode_of(candidate) + ")\n");
      return true;
    }
    // Looked at after each try, so a stop never ends in "No module answered".
    if (stop_requested()) return false;
  }
  note_no_module();
  show_message("No module answered on " + std::string(session.link.path) + " at any speed\n");
  return false;
}
