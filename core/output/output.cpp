#include "output/output.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <cerrno>
#include <string>

#include "base/error_text.h"
#include "base/exit_status.h"
#include "base/write_all.h"

int print_output(std::string_view text, int status) {
  int error = write_all(STDOUT_FILENO, text);
  // A full disk or a file system over the network may only report at the close.
  if (close(STDOUT_FILENO) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error == 0) return status;
  write_all(STDERR_FILENO, "Unable to write the output - " + std::string(error_text(error)) + "\n");
  return exit_port_failure;
}

void say_after_run(std::string_view text) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::seconds(1);
  while (!text.empty()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    pollfd room{STDERR_FILENO, POLLOUT, 0};
    // A signal (EINTR) ends the wait too: the tool is about to end by it.
    if (left <= 0 || poll(&room, 1, static_cast<int>(left)) <= 0 || (room.revents & POLLOUT) == 0)
      return;
    // What poll() found room for goes without waiting: PIPE_BUF bytes at most.
    const std::size_t piece = std::min<std::size_t>(text.size(), PIPE_BUF);
    const ssize_t written = write(STDERR_FILENO, text.data(), piece);
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}
