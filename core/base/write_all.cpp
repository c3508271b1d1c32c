#include "base/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

using Clock = std::chrono::steady_clock;

// How long poll() may wait for room: until `deadline`, or for ever when there is none.
int wait_ms(Clock::time_point deadline) {
  if (deadline == Clock::time_point::max()) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

int write_all_before(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno == EAGAIN) {
      const int wait = wait_ms(deadline);
      pollfd out{fd, POLLOUT, 0};
      // A hang-up or an error shows in the next write's errno.
      if (wait == 0 || (poll(&out, 1, wait) == 0 && wait_ms(deadline) == 0)) return ETIMEDOUT;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

int write_all(int fd, std::string_view bytes) {
  return write_all_before(fd, bytes, Clock::time_point::max());
}
