#include "rfsim/pty_module.h"

#include "base/error_text.h"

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

using std::chrono::nanoseconds;

// With nobody on the port the master side reports a hang-up without pause, so the loop then
// waits for the port to be opened (inotify), or, where that is not to be had, looks again at
// this interval.
constexpr nanoseconds idle_check = std::chrono::milliseconds(20);
// The module reads on from the port only while fewer bytes than this are still crossing its
// line, so that a host writing faster than the line runs is held up in write(), as on a real
// serial port, instead of piling up here.
constexpr std::size_t read_ahead = 64;
constexpr nanoseconds longest_wait = std::chrono::seconds(60);

// Writes what the host's side has room for. A host that does not read loses the rest, as on a
// line without flow control; the module never blocks on it.
void write_some(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno != EINTR) {
      return;
    }
  }
}

int pending_bytes(int fd) {
  int pending = 0;
  return fd >= 0 && ioctl(fd, FIONREAD, &pending) == 0 ? pending : 0;
}

timespec to_timespec(nanoseconds wait) {
  return {static_cast<time_t>(wait.count() / 1'000'000'000),
          static_cast<long>(wait.count() % 1'000'000'000)};
}

} // namespace

PtyModule::PtyModule(const Settings& settings)
    : record_limit_(settings.record_limit), module_(settings) {}

PtyModule::~PtyModule() {
  for (const int fd : {master_, wake_[0], wake_[1], opened_}) {
    if (fd >= 0) close(fd);
  }
}

bool PtyModule::open(std::string& error) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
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
  // A fresh pseudo-terminal echoes and edits lines as a terminal does: what the module writes
  // before a program has set the port raw would come back as bytes received. A serial line
  // does neither. (The master side sets the slave's settings.)
  struct termios settings {};
  if (tcgetattr(master_, &settings) != 0) {
    error = error_text(errno);
    return false;
  }
  cfmakeraw(&settings);
  if (tcsetattr(master_, TCSANOW, &settings) != 0) {
    error = error_text(errno);
    return false;
  }
  opened_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (opened_ >= 0 && inotify_add_watch(opened_, name, IN_OPEN) < 0) {
    watch_problem_ = error_text(errno);
    close(opened_);
    opened_ = -1;
  } else if (opened_ < 0) {
    watch_problem_ = error_text(errno);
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

bool PtyModule::wants_input() const {
  const std::lock_guard lock(mutex_);
  return module_.backlog() < read_ahead;
}

std::optional<nanoseconds> PtyModule::time_to_next_event(Time now) const {
  const std::lock_guard lock(mutex_);
  const std::optional<Time> next = module_.next_event();
  if (!next) return std::nullopt;
  return std::clamp<nanoseconds>(*next - now, nanoseconds::zero(), longest_wait);
}

void PtyModule::flush_stale_input() const {
  // A real port drops what arrives while nobody has it open; a pseudo-terminal would keep it
  // for the next program, which would then show the answers of an earlier run.
  const int slave = ::open(port_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave < 0) return;
  tcflush(slave, TCIFLUSH);
  close(slave);
}

void PtyModule::log_line(Time at, const char* what, std::string_view bytes) const {
  if (log_ == nullptr) return;
  std::string text;
  for (const char byte : bytes) {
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
  const double seconds = std::chrono::duration<double>(at - started_).count();
  std::fprintf(log_, "%.6f %s%s\n", seconds, what, text.c_str());
  std::fflush(log_);
}

void PtyModule::record(Chunk chunk) {
  log_line(chunk.at, "", chunk.bytes);
  chunk_bytes_ += chunk.bytes.size();
  chunks_.push_back(std::move(chunk));
  while (chunk_bytes_ > record_limit_ && !chunks_.empty()) {
    chunk_bytes_ -= chunks_.front().bytes.size();
    dropped_ += chunks_.front().bytes.size();
    chunks_.pop_front();
  }
}

void PtyModule::record(std::vector<Packet> packets) {
  for (Packet& packet : packets) {
    // Data that reached no node keeps the plain form.
    const std::string what =
        packet.to.empty() ? "over the air: " : "over the air to " + packet.to + ": ";
    log_line(packet.at, what.c_str(), packet.bytes);
    packet_bytes_ += packet.bytes.size();
    packets_.push_back(std::move(packet));
  }
  while (packet_bytes_ > record_limit_ && !packets_.empty()) {
    packet_bytes_ -= packets_.front().bytes.size();
    packets_.pop_front();
  }
}

void PtyModule::serve(Time now, bool readable, bool listened) {
  std::string out;
  {
    // Read and take the bytes under the lock, so that settle() never sees them in between.
    const std::lock_guard lock(mutex_);
    const int rate = host_rate();
    module_.host_rate_is(rate);
    if (readable) {
      char buffer[4096];
      const ssize_t count = read(master_, buffer, sizeof buffer);
      if (count > 0) {
        std::string bytes(buffer, static_cast<std::size_t>(count));
        module_.receive(bytes, now, rate);
        record(Chunk{now, std::move(bytes), rate});
      }
    }
    out = module_.output(now);
    record(module_.take_transmitted());
    for (const Packet& packet : module_.take_lost())
      log_line(packet.at, "lost toward the host: ", packet.bytes);
    for (const Note& note : module_.take_notes())
      log_line(note.at, note.text.c_str(), note.bytes);
  }
  if (listened) {
    write_some(master_, out);
    sent_ += out.size();
  }
}

void PtyModule::run() {
  {
    const std::lock_guard lock(mutex_);
    module_.start(Clock::now());
  }
  bool listened = true; // somebody may have the port open
  bool idle = false;    // nobody has, and all they wrote is in: wait for an opener
  for (;;) {
    std::optional<nanoseconds> wait = time_to_next_event(Clock::now());
    const bool want = wants_input();
    pollfd watch[2] = {{wake_[0], POLLIN, 0}, {-1, 0, 0}};
    if (idle) {
      watch[1] = {opened_, POLLIN, 0};
      if (opened_ < 0) wait = wait ? std::min(*wait, idle_check) : idle_check;
    } else if (listened || want) {
      // Without POLLIN this still reports the hang-up.
      watch[1] = {master_, static_cast<short>(want ? POLLIN : 0), 0};
    }
    timespec timeout{};
    if (wait) timeout = to_timespec(*wait);
    if (ppoll(watch, 2, wait ? &timeout : nullptr, nullptr) < 0 && errno != EINTR) return;
    if (watch[0].revents != 0) {
      log_summary(Clock::now());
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
    const bool on_master = watch[1].fd == master_;
    const int events = on_master ? watch[1].revents : 0;
    const bool readable = (events & POLLIN) != 0;
    const bool open_now = on_master && (events & POLLHUP) == 0;
    serve(Clock::now(), readable, open_now);
    if (listened && !open_now) {
      flush_stale_input();
      log_summary(Clock::now());
    }
    listened = open_now;
    // What a host wrote before it closed still crosses the line before the loop goes idle.
    idle = !open_now && !readable && pending_bytes(master_) == 0;
  }
}

void PtyModule::log_summary(Time at) const {
  if (log_ == nullptr) return;
  const Usage used = usage();
  const auto seconds = [](nanoseconds time) { return std::chrono::duration<double>(time).count(); };
  char text[256];
  std::snprintf(text, sizeof text,
                "summary: from the host %zu bytes in %.6f s, to the host %zu bytes in %.6f s, on "
                "the air %zu frames in %.6f s, %zu losses",
                used.host_bytes, seconds(used.host_time), used.module_bytes,
                seconds(used.module_time), used.air_frames, seconds(used.air_time), used.losses);
  log_line(at, text, "");
}

Usage PtyModule::usage() const {
  const std::lock_guard lock(mutex_);
  return module_.usage();
}

void PtyModule::settle(std::chrono::milliseconds limit) const {
  // Bytes written to the port reach the master side a little later, through the kernel's
  // buffer work: settled means nothing waiting, nothing still crossing the module's line, and no
  // new chunk, across a quiet spell.
  constexpr auto quiet = std::chrono::milliseconds(20);
  const Time until = Clock::now() + limit;
  std::size_t seen = static_cast<std::size_t>(-1);
  for (;;) {
    std::size_t taken = 0;
    bool waiting = false;
    {
      const std::lock_guard lock(mutex_);
      int pending = 0;
      if (master_ < 0 || ioctl(master_, FIONREAD, &pending) != 0) return;
      taken = chunks_.size() + dropped_;
      waiting = pending != 0 || module_.backlog() != 0;
    }
    if ((!waiting && taken == seen) || Clock::now() > until) return;
    seen = waiting ? static_cast<std::size_t>(-1) : taken;
    std::this_thread::sleep_for(quiet);
  }
}

std::vector<Chunk> PtyModule::received() const {
  const std::lock_guard lock(mutex_);
  return {chunks_.begin(), chunks_.end()};
}

std::size_t PtyModule::dropped() const {
  const std::lock_guard lock(mutex_);
  return dropped_;
}

std::vector<Packet> PtyModule::transmitted() const {
  const std::lock_guard lock(mutex_);
  return {packets_.begin(), packets_.end()};
}

std::optional<std::string> PtyModule::value(std::string_view command) const {
  const std::lock_guard lock(mutex_);
  return module_.value(command);
}

std::optional<std::string> PtyModule::node_value(int index, std::string_view command) const {
  const std::lock_guard lock(mutex_);
  const Node* node = module_.network().node(index);
  if (node == nullptr) return std::nullopt;
  return node->value(command);
}

std::optional<std::uint32_t> PtyModule::node_running_id(int index) const {
  const std::lock_guard lock(mutex_);
  const Node* node = module_.network().node(index);
  if (node == nullptr) return std::nullopt;
  return node->running_id();
}

std::string PtyModule::key() const {
  const std::lock_guard lock(mutex_);
  return module_.key();
}

bool PtyModule::in_command_mode() const {
  const std::lock_guard lock(mutex_);
  return module_.in_command_mode();
}

int PtyModule::api_mode() const {
  const std::lock_guard lock(mutex_);
  return module_.api_mode();
}

int PtyModule::line_rate() const {
  const std::lock_guard lock(mutex_);
  return module_.line_rate();
}

} // namespace rfsim
