// Speed mode auto: find the speed that the module talks at.

#include <cstdio>

#include "command_mode.h"
#include "line_io.h"
#include "sequence.h"
#include "serial_link.h"

namespace {

// The factory speed first, then from the fastest down.
constexpr speed_t search_order[] = {B9600, B115200, B57600, B38400, B19200, B4800, B2400, B1200};

} // namespace

bool find_module_speed() {
  for (const speed_t candidate : search_order) {
    speed = candidate;
    set_line_options(opciones, speed);
    tcsetattr(sd, TCSANOW, &opciones);
    // The module takes "+++" only after a guard time of silence; a failed try's wait for its
    // answer was silent too.
    const long quiet = guard_time_ms - ms_since_last_write();
    if (quiet > 0 && !pause_ms(quiet)) return false;
    if (!write_line("+++")) return false;
    show("+++\n");
    if (await_ok(true)) {
      std::fprintf(stderr, "Found the module at %d bit/s (speed_mode %s)\n", rate_of(speed),
                   mode_of(speed));
      return true;
    }
    if (end.load() != 0) return false;
  }
  note_no_module();
  std::fprintf(stderr, "No module answered on %s at any speed\n", serialPort);
  return false;
}
