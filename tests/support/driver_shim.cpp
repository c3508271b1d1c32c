// A serial driver that refuses settings, for a tool started with LD_PRELOAD set to this library.
// A pseudo-terminal takes every speed; adapters do not. In the environment:
//   SHIM_REFUSED_SPEED=RATE  tcsetattr() fails with EINVAL when asked for RATE bit/s ("any":
//   always) SHIM_IGNORED_SPEED=RATE  tcsetattr() applies everything but RATE and reports success,
//   as a
//                            driver does that keeps the speed it had
//   SHIM_NO_FLOW=1           tcsetattr() applies everything but CRTSCTS and reports success, as
//                            the driver of an adapter that wires no CTS does
//   SHIM_SERIAL_LOG=FILE     TIOCGSERIAL and TIOCSSERIAL work, as on an adapter that takes
//                            ASYNC_LOW_LATENCY: each TIOCSSERIAL appends "low_latency 1" or
//                            "low_latency 0" to FILE
//   SHIM_SERIAL_FLAGS=low_latency  the flag is set already when the tool comes
//   SHIM_SERIAL_REFUSE=1     TIOCSSERIAL fails with EPERM, as a driver that does not take it

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using TcsetattrFunction = int (*)(int, int, const termios*);

// Whether the variable `name` names the speed of `settings`.
bool names(const char* name, const termios* settings) {
  const char* value = std::getenv(name);
  if (value == nullptr) return false;
  if (std::strcmp(value, "any") == 0) return true;
  return std::strtoul(value, nullptr, 10) == cfgetospeed(settings);
}

} // namespace

namespace {

using IoctlFunction = int (*)(int, unsigned long, void*);

// The adapter's flags as TIOCGSERIAL shows them; -1 until the first look.
int serial_flags = -1;
constexpr int low_latency = static_cast<int>(ASYNC_LOW_LATENCY);

int flags_now() {
  if (serial_flags < 0) {
    const char* given = std::getenv("SHIM_SERIAL_FLAGS");
    serial_flags = given != nullptr && std::strcmp(given, "low_latency") == 0 ? low_latency : 0;
  }
  return serial_flags;
}

void log_low_latency(const char* path, bool on) {
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const char* line = on ? "low_latency 1\n" : "low_latency 0\n";
  const ssize_t written = write(fd, line, std::strlen(line));
  (void)written;
  close(fd);
}

} // namespace

// NOLINTNEXTLINE(cert-dcl50-cpp): the C library's own signature
extern "C" int ioctl(int fd, unsigned long request, ...) {
  static const auto real = reinterpret_cast<IoctlFunction>(dlsym(RTLD_NEXT, "ioctl"));
  va_list rest;
  va_start(rest, request);
  void* argument = va_arg(rest, void*);
  va_end(rest);
  const char* log = std::getenv("SHIM_SERIAL_LOG");
  if (log == nullptr || (request != TIOCGSERIAL && request != TIOCSSERIAL)) {
    return real(fd, request, argument);
  }
  auto* serial = static_cast<serial_struct*>(argument);
  if (request == TIOCGSERIAL) {
    *serial = serial_struct{};
    serial->flags = flags_now();
    return 0;
  }
  if (std::getenv("SHIM_SERIAL_REFUSE") != nullptr) {
    errno = EPERM;
    return -1;
  }
  const bool was = (flags_now() & low_latency) != 0;
  serial_flags = serial->flags;
  const bool now = (serial_flags & low_latency) != 0;
  if (now != was) log_low_latency(log, now);
  return 0;
}

extern "C" int tcsetattr(int fd, int action, const termios* settings) {
  static const auto real = reinterpret_cast<TcsetattrFunction>(dlsym(RTLD_NEXT, "tcsetattr"));
  if (names("SHIM_REFUSED_SPEED", settings)) {
    errno = EINVAL;
    return -1;
  }
  if (names("SHIM_IGNORED_SPEED", settings)) {
    termios kept = *settings;
    termios now{};
    if (tcgetattr(fd, &now) != 0) return -1;
    cfsetispeed(&kept, cfgetispeed(&now));
    cfsetospeed(&kept, cfgetospeed(&now));
    return real(fd, action, &kept);
  }
  if (std::getenv("SHIM_NO_FLOW") != nullptr) {
    termios kept = *settings;
    kept.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    return real(fd, action, &kept);
  }
  return real(fd, action, settings);
}
