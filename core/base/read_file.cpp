/*
 * Collects a descriptor's bytes in reads of up to 4096 until end of input, an error or the size
 * limit; the path version wraps that loop in open and close.
 */
#include "base/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int read_whole_input(int fd, std::string& text, std::size_t limit) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    // What `text` held before the call stays in front and counts towards the limit.
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > limit) return EFBIG;
  }
}

int read_whole_file(const char* path, std::string& text, std::size_t limit) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = read_whole_input(fd, text, limit);
  close(fd);
  return error;
}
