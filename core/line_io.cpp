/*
 * Wraps write() and nanosleep() in loops, so that a short count, a full queue or a signal does not
 * cut the work short.
 */
#include "line_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno == EAGAIN) {
      // On a non-blocking descriptor this waits, without a time limit, instead of spinning on
      // EAGAIN.
      pollfd out{fd, POLLOUT, 0};
      poll(&out, 1, -1);
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

void show(std::string_view text) { write_all(STDERR_FILENO, text); }

void sleep_ms(long ms) {
  timespec left{ms / 1000, (ms % 1000) * 1000000L};
  // nanosleep() stores the time remaining in `left`, so a retry sleeps just the rest.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

const char* error_text(int error) {
  const char* text = strerrordesc_np(error);
  return text != nullptr ? text : "unknown error";
}
