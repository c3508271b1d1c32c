#include "base/read_file.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Until `fd` has bytes or their end: 0, ECANCELED when `stop_fd` came first, or why the wait
// failed. A signal's handler ends poll() whatever SA_RESTART says: the caller's stop_fd, which
// that handler makes readable, tells a stop from another signal.
int await_input(int fd, int stop_fd) {
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    const int ready = poll(fds, stop_fd >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (fds[1].revents != 0) return ECANCELED;
    if (fds[0].revents != 0) return 0;
  }
}

} // namespace

int read_whole_input(int fd, std::string& text, std::size_t limit, int stop_fd) {
  char buffer[4096];
  for (;;) {
    // A read that would wait waits here instead, where the stop is heard.
    if (const int error = await_input(fd, stop_fd); error != 0) return error;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > limit) return EFBIG;
  }
}

int read_whole_file(const char* path, std::string& text, std::size_t limit, int stop_fd) {
  // Without O_NONBLOCK, opening a FIFO waits in open() for a writer, and a signal's handler
  // (SA_RESTART) would not end that wait; opened so, the FIFO is waited for in poll(), which
  // wakes only once a writer has come. O_NOCTTY: a terminal given as the file stays no
  // controlling terminal of the tool.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = read_whole_input(fd, text, limit, stop_fd);
  close(fd);
  return error;
}
