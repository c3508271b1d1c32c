#include "output.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "error_text.h"
#include "exit_status.h"
#include "write_all.h"

int print_output(std::string_view text, int status) {
  int error = write_all(STDOUT_FILENO, text);
  // A full disk or a file system over the network may only report at the close.
  if (close(STDOUT_FILENO) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error == 0) return status;
  write_all(STDERR_FILENO, "Unable to write the output - " + std::string(error_text(error)) + "\n");
  return exit_port_failure;
}
