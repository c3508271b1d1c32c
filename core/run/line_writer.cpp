#include "run/line_writer.h"

#include <cerrno>

#include "base/error_text.h"
#include "run/outcome.h"
#include "run/run_loop.h"
#include "run/run_state.h"

namespace {
// What a write may take beyond its bytes' time on the line.
constexpr Milliseconds write_grace{2000};
} // namespace

bool write_line(Run& run, std::string_view line) {
  if (run.outcome.lost) return false;
  // A line that stops taking bytes (flow control, a full queue) must not hold the run for ever.
  const Time deadline = run.clock.now() + line_time(line.size(), run.link.speed) + write_grace;
  const int error = write_before(run, line, deadline);
  run.writes.last_write = run.clock.now();
  if (error == ETIMEDOUT) {
    // Dropped, so that neither putting the settings back nor the close waits for them.
    run.line.drop_output();
    note_lost(run, "the line does not take any more data");
    return false;
  }
  if (error != 0) {
    note_lost(run, error_text(error));
    return false;
  }
  return true;
}

long ms_since_last_write(const Run& run) {
  return static_cast<long>(
      std::chrono::duration_cast<Milliseconds>(run.clock.now() - run.writes.last_write).count());
}

void flush_input(Run& run) {
  run.line.flush_input();
  ++run.writes.flushes;
}
