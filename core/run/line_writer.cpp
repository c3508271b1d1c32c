#include "line_writer.h"

#include <termios.h>

#include <cerrno>
#include <chrono>

#include "error_text.h"
#include "outcome.h"
#include "write_all.h"

namespace {
using Clock = std::chrono::steady_clock;
// The last write to the port; until the first, when the run started. Only the writer uses it.
Clock::time_point last_write = Clock::now();
// What a write may take beyond its bytes' time on the line.
constexpr std::chrono::milliseconds write_grace{2000};
} // namespace

bool write_line(const Session& session, std::string_view line) {
  if (line_lost()) return false;
  const SerialLink& link = session.link;
  // A line that stops taking bytes (flow control, a full queue) must not hold the run for ever.
  const Clock::time_point deadline =
      Clock::now() + line_time(line.size(), link.speed) + write_grace;
  const int error = write_all_before(link.port_fd, line, deadline);
  last_write = Clock::now();
  if (error == ETIMEDOUT) {
    // Dropped, so that neither putting the settings back nor the close waits for them.
    tcflush(link.port_fd, TCOFLUSH);
    note_lost(link.path, "the line does not take any more data");
    return false;
  }
  if (error != 0) {
    note_lost(link.path, error_text(error));
    return false;
  }
  return true;
}

long ms_since_last_write() {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_write).count());
}
