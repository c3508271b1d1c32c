#include "run/line_writer.h"

#include <termios.h>

#include <cerrno>

#include "base/error_text.h"
#include "base/write_all.h"
#include "run/outcome.h"
#include "run/run_state.h"

namespace {
using Clock = std::chrono::steady_clock;
// What a write may take beyond its bytes' time on the line.
constexpr std::chrono::milliseconds write_grace{2000};
} // namespace

bool write_line(Run& run, std::string_view line) {
  if (run.outcome.lost.load()) return false;
  const SerialLink& link = run.link;
  // A line that stops taking bytes (flow control, a full queue) must not hold the run for ever.
  const Clock::time_point deadline =
      Clock::now() + line_time(line.size(), link.speed) + write_grace;
  const int error = write_all_before(link.port_fd, line, deadline);
  run.writes.last_write = Clock::now();
  run.writes.last_write_bytes = line.size();
  if (error == ETIMEDOUT) {
    // Dropped, so that neither putting the settings back nor the close waits for them.
    tcflush(link.port_fd, TCOFLUSH);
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
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - run.writes.last_write)
          .count());
}

void flush_input(Run& run) {
  tcflush(run.link.port_fd, TCIFLUSH);
  run.writes.flushes.fetch_add(1);
}
