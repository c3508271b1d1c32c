#include "serial_link.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "error_text.h"
#include "exit_status.h"

namespace {

int open_port(const char* path) { return open(path, O_RDWR | O_NOCTTY | O_NONBLOCK); }

// A permission denial is nearly always a missing group membership (dialout on Debian).
void explain_permission(const char* path) {
  struct stat st {};
  if (stat(path, &st) != 0) return;
  std::vector<char> buffer(16384);
  struct group entry {};
  struct group* found = nullptr;
  if (getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr) {
    std::fprintf(stderr,
                 "Only members of the group %s may use %s: join it (sudo usermod -aG %s "
                 "$USER), then log in again\n",
                 found->gr_name, path, found->gr_name);
  } else {
    std::fprintf(stderr, "Only members of the group %u may use %s: join it, then log in again\n",
                 static_cast<unsigned>(st.st_gid), path);
  }
}

[[noreturn]] void fail_open(const char* path, int error) {
  std::fprintf(stderr, "Unable to open the serial port %s - %s\n", path, error_text(error));
  if (error == EACCES || error == EPERM) explain_permission(path);
  std::exit(exit_port_failure); // NOLINT(concurrency-mt-unsafe): no other thread exists yet
}

} // namespace

void set_line_options(termios& settings, speed_t line_speed) {
  cfsetispeed(&settings, line_speed);
  cfsetospeed(&settings, line_speed);
  // Byte by byte as received, no echo by the driver, no character raises a signal.
  settings.c_lflag &= ~tcflag_t{ICANON | ECHO | ECHOE | ISIG};
  // Bytes go out exactly as written.
  settings.c_oflag &= ~tcflag_t{OPOST};
  // 8-N-1, modem control lines ignored, receiver on; hardware flow control stays as read.
  settings.c_cflag |= CLOCAL | CREAD;
  settings.c_cflag &= ~tcflag_t{PARENB | CSTOPB | CSIZE};
  settings.c_cflag |= CS8;
  // No software flow control; breaks and carriage returns are received. The module ends each
  // reply with CR, and ICRNL makes it the newline that the transcript shows. INLCR would turn
  // line feeds into carriage returns, and IUCLC would lower the module's upper-case hex.
  settings.c_iflag &= ~tcflag_t{IXON | IXOFF | IXANY | IGNBRK | IGNCR | INLCR | IUCLC};
  settings.c_iflag |= ICRNL;
}

void open_serial_link(SerialLink& link) {
  link.port_fd = open_port(link.path);
  if (link.port_fd < 0) fail_open(link.path, errno);
  // With standard input closed the line would sit on descriptor 0, where code that means
  // standard input would find it; take another descriptor and leave 0 unused.
  if (link.port_fd == 0) {
    link.port_fd = open_port(link.path);
    if (link.port_fd < 0) fail_open(link.path, errno);
  }
  if (tcgetattr(link.port_fd, &link.line_settings) != 0) {
    std::fprintf(stderr, "The device %s is not a serial port - %s\n", link.path, error_text(errno));
    std::exit(exit_port_failure); // NOLINT(concurrency-mt-unsafe): no other thread exists yet
  }
  // Two programs on one module interleave their lines and corrupt its settings; serial
  // terminal programs take the same lock, so they and we keep out of each other's way.
  if (flock(link.port_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    std::fprintf(stderr, "The serial port %s is in use by another program\n", link.path);
    std::exit(exit_port_failure); // NOLINT(concurrency-mt-unsafe): no other thread exists yet
  }
  // Blocking reads and writes from here on; the reader waits in poll().
  fcntl(link.port_fd, F_SETFL, 0);
  set_line_options(link.line_settings, link.speed);
  tcsetattr(link.port_fd, TCSANOW, &link.line_settings);
}

void set_line_speed(SerialLink& link, speed_t speed) {
  link.speed = speed;
  set_line_options(link.line_settings, speed);
  tcsetattr(link.port_fd, TCSANOW, &link.line_settings);
}
