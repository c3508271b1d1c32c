#include "stop_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "error_text.h"

namespace {
std::atomic<bool> stop_flag{false};
int pipe_ends[2] = {-1, -1};
} // namespace

bool open_stop_signal() {
  if (pipe_ends[0] >= 0 || pipe2(pipe_ends, O_CLOEXEC) == 0) return true;
  std::fprintf(stderr, "Unable to start - %s\n", error_text(errno));
  return false;
}

int stop_fd() { return pipe_ends[0]; }

bool stop_requested() { return stop_flag.load(); }

void request_stop() {
  if (stop_flag.exchange(true)) return;
  // The byte is never read: the pipe stays readable, and every later poll() returns at once.
  const char byte = 1;
  if (pipe_ends[1] < 0) return;
  // A full pipe is readable already: the one failure that can happen needs nothing done.
  const ssize_t written = write(pipe_ends[1], &byte, 1);
  (void)written;
}
