#include "line_writer.h"

#include <chrono>

#include "error_text.h"
#include "outcome.h"
#include "write_all.h"

namespace {
using Clock = std::chrono::steady_clock;
// The last write to the port; until the first, when the run started. Only the writer uses it.
Clock::time_point last_write = Clock::now();
} // namespace

bool write_line(const Session& session, std::string_view line) {
  if (line_lost()) return false;
  const int error = write_all(session.link.port_fd, line);
  last_write = Clock::now();
  if (error != 0) {
    note_lost(session.link.path, error_text(error));
    return false;
  }
  return true;
}

long ms_since_last_write() {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_write).count());
}
