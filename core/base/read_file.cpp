#include "base/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int read_whole_file(const char* path, std::string& text, std::size_t limit) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > limit) {
      error = EFBIG;
      break;
    }
  }
  close(fd);
  return error;
}
