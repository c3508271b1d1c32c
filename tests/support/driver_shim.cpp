// A serial driver that refuses settings, for a tool started with LD_PRELOAD set to this library.
// A pseudo-terminal takes every speed; adapters do not. In the environment:
//   SHIM_REFUSED_SPEED=RATE  tcsetattr() fails with EINVAL when asked for RATE bit/s ("any":
//   always) SHIM_IGNORED_SPEED=RATE  tcsetattr() applies everything but RATE and reports success,
//   as a
//                            driver does that keeps the speed it had

#include <dlfcn.h>
#include <termios.h>

#include <cerrno>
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
  return real(fd, action, settings);
}
