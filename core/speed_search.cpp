#include "speed_search.h"

#include <cstdio>

#include "answers.h"
#include "line_writer.h"
#include "outcome.h"
#include "pause.h"
#include "speeds.h"
#include "stop_signal.h"
#include "transcript.h"

namespace {

// The factory speed first, then from the fastest down.
constexpr speed_t search_order[] = {B9600, B115200, B57600, B38400, B19200, B4800, B2400, B1200};

} // namespace

bool find_module_speed(const Session& session, long guard_time_ms) {
  for (const speed_t candidate : search_order) {
    if (!set_line_speed(session.link, candidate)) return false;
    // The module takes "+++" only after a guard time of silence; a failed try's wait for its
    // answer was silent too.
    const long quiet = guard_time_ms - ms_since_last_write();
    if (quiet > 0 && !pause_ms(quiet)) return false;
    if (!write_line(session, "+++")) return false;
    show("+++\n");
    if (await_ok(session.options.answer_timeout_ms, true)) {
      std::fprintf(stderr, "Found the module at %d bit/s (speed_mode %s)\n", rate_of(candidate),
                   mode_of(candidate));
      return true;
    }
    if (stop_requested()) return false;
  }
  note_no_module();
  std::fprintf(stderr, "No module answered on %s at any speed\n", session.link.path);
  return false;
}
