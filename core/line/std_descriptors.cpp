#include "line/std_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

bool open_std_descriptors() {
  // Started with 2>&- the port would open as descriptor 2, and every message and echo would go
  // to the module (over the air, in transparent mode); with 1>&- the JSON would.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is `fd`: the ones below it are open by now.
    int opened = open("/dev/null", O_RDWR);
    // Without /dev/null, a descriptor on which every read and write fails keeps the place.
    if (opened < 0) opened = open("/", O_PATH);
    if (opened < 0) return false;
    if (opened != fd) {
      close(opened);
      errno = EBADF;
      return false;
    }
  }
  return true;
}
