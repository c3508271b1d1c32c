#include "speed_search.h"

#include <string>

#include "command_mode.h"
#include "line_writer.h"
#include "outcome.h"
#include "pause.h"
#include "speeds.h"
#include "stop_signal.h"
#include "transcript.h"

namespace {

bool try_plus_here(const Session& session) {
  // The module takes "+++" only after a guard time of silence. Each try waits at least that
  // long for its "OK", and flushes what came before it: a late "OK" to the try before is
  // never taken for this one's.
  const long quiet = guard_time_ms - ms_since_last_write();
  if (quiet > 0 && !pause_ms(quiet)) return false;
  return try_plus(session);
}

} // namespace

bool find_module_speed(const Session& session) {
  return search_module_speed(session, try_plus_here);
}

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
    if (stop_requested()) return false;
  }
  note_no_module();
  show_message("No module answered on " + std::string(session.link.path) + " at any speed\n");
  return false;
}
