#include "pty_module.h"

#include "error_text.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace rfsim {

namespace {

// With nobody on the port the master side reports a hang-up without pause, so the loop then
// waits for the port to be opened (inotify), or, where that is not to be had, looks again at
// this interval.
constexpr int idle_check_ms = 20;

int rate_of_speed(speed_t constant) {
  switch (constant) {
  case B1200: return 1200;
  case B2400: return 2400;
  case B4800: return 4800;
  case B9600: return 9600;
  case B19200: return 19200;
  case B38400: return 38400;
  case B57600: return 57600;
  case B115200: return 115200;
  default: return 0;
  }
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno != EINTR) {
      return;
    }
  }
}

} // namespace

PtyModule::PtyModule(const Settings& settings) : module_(settings) {}

PtyModule::~PtyModule() {
  for (const int fd : {master_, wake_[0], wake_[1], opened_}) {
    if (fd >= 0) close(fd);
  }
}

bool PtyModule::open(std::string& error) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
      pipe2(wake_, O_CLOEXEC) != 0) {
    error = error_text(errno);
    return false;
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    error = error_text(errno);
    return false;
  }
  port_ = name;
  opened_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (opened_ >= 0 && inotify_add_watch(opened_, name, IN_OPEN) < 0) {
    close(opened_);
    opened_ = -1;
  }
  return true;
}

void PtyModule::stop() { request(stop_request); }

void PtyModule::hang_up() { request(hang_up_request); }

void PtyModule::request(Request what) {
  request_.store(what);
  const char byte = 1;
  // Only async-signal-safe calls here: stop() runs in signal handlers.
  const ssize_t written = write(wake_[1], &byte, 1);
  (void)written;
}

int PtyModule::host_rate() const {
  // The master side reads the slave's settings: the speed that the tool chose.
  struct termios settings {};
  if (tcgetattr(master_, &settings) != 0) return 0;
  return rate_of_speed(cfgetospeed(&settings));
}

int PtyModule::ms_to_next_event(Time now) const {
  const std::lock_guard lock(mutex_);
  const std::optional<Time> next = module_.next_event();
  if (!next) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

void PtyModule::flush_stale_input() const {
  // A real port drops what arrives while nobody has it open; a pseudo-terminal would keep it
  // for the next program, which would then show the answers of an earlier run.
  const int slave = ::open(port_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave < 0) return;
  tcflush(slave, TCIFLUSH);
  close(slave);
}

void PtyModule::log_chunk(const Chunk& chunk) const {
  if (log_ == nullptr) return;
  std::string text;
  for (const char byte : chunk.bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '\r') {
      text += "\\r";
    } else if (byte == '\n') {
      text += "\\n";
    } else if (byte == '\\') {
      text += "\\\\";
    } else if (code >= 0x20 && code <= 0x7e) {
      text += byte;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
      text += escaped;
    }
  }
  const double seconds = std::chrono::duration<double>(chunk.at - started_).count();
  std::fprintf(log_, "%.6f %s\n", seconds, text.c_str());
  std::fflush(log_);
}

void PtyModule::serve(Time now, bool readable, bool listened) {
  if (readable) {
    char buffer[4096];
    // Read and take the bytes under the lock, so that settle() never sees them in between.
    const std::lock_guard lock(mutex_);
    const ssize_t count = read(master_, buffer, sizeof buffer);
    if (count > 0) {
      const int rate = host_rate();
      std::string bytes(buffer, static_cast<std::size_t>(count));
      module_.receive(bytes, now, rate);
      chunks_.push_back({now, std::move(bytes), rate});
      log_chunk(chunks_.back());
    }
  }
  std::string out;
  {
    const std::lock_guard lock(mutex_);
    out = module_.output(now);
  }
  if (listened) write_all(master_, out);
}

void PtyModule::run() {
  bool listened = true; // somebody may have the port open
  bool idle = false;    // nobody has: wait for an opener instead of watching the master side
  for (;;) {
    int timeout = ms_to_next_event(Clock::now());
    pollfd watch[2] = {{wake_[0], POLLIN, 0}, {idle ? opened_ : master_, POLLIN, 0}};
    if (idle && opened_ < 0) {
      timeout = timeout < 0 ? idle_check_ms : std::min(timeout, idle_check_ms);
    }
    if (poll(watch, 2, timeout) < 0 && errno != EINTR) return;
    if (watch[0].revents != 0) {
      if (request_.load() == hang_up_request) {
        const std::lock_guard lock(mutex_);
        close(master_);
        master_ = -1;
      }
      return;
    }
    if (idle) {
      // Drain the open events before looking at the master side, so that none is missed.
      char events[4096];
      while (opened_ >= 0 && read(opened_, events, sizeof events) > 0) {
      }
      idle = false;
      serve(Clock::now(), false, false);
      continue;
    }
    const short events = watch[1].revents;
    const bool open_now = (events & POLLHUP) == 0 || (events & POLLIN) != 0;
    serve(Clock::now(), (events & POLLIN) != 0, open_now);
    if (listened && !open_now) flush_stale_input();
    listened = open_now;
    idle = !open_now;
  }
}

void PtyModule::settle(std::chrono::milliseconds limit) const {
  // Bytes written to the port reach the master side a little later, through the kernel's
  // buffer work: settled means nothing waiting, and no new chunk, across a quiet spell.
  constexpr auto quiet = std::chrono::milliseconds(20);
  const Time until = Clock::now() + limit;
  std::size_t seen = static_cast<std::size_t>(-1);
  for (;;) {
    std::size_t taken = 0;
    int pending = 0;
    {
      const std::lock_guard lock(mutex_);
      if (master_ < 0 || ioctl(master_, FIONREAD, &pending) != 0) return;
      taken = chunks_.size();
    }
    if ((pending == 0 && taken == seen) || Clock::now() > until) return;
    seen = pending == 0 ? taken : static_cast<std::size_t>(-1);
    std::this_thread::sleep_for(quiet);
  }
}

std::vector<Chunk> PtyModule::received() const {
  const std::lock_guard lock(mutex_);
  return chunks_;
}

std::optional<std::string> PtyModule::value(std::string_view command) const {
  const std::lock_guard lock(mutex_);
  return module_.value(command);
}

std::string PtyModule::key() const {
  const std::lock_guard lock(mutex_);
  return module_.key();
}

bool PtyModule::in_command_mode() const {
  const std::lock_guard lock(mutex_);
  return module_.in_command_mode();
}

int PtyModule::line_rate() const {
  const std::lock_guard lock(mutex_);
  return module_.line_rate();
}

} // namespace rfsim
