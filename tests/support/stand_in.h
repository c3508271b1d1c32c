#pragma once
// A module that the test plays itself on a pseudo-terminal, for what the emulator does not do:
// bytes already waiting when the tool opens the port, replies changed on their way (CR LF line
// ends, a doubled CR, an answer sent twice), and a hang-up the moment a given line arrives.
// The protocol is the emulator's own state machine; only the line around it differs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "rfsim/module.h"

namespace test {

struct Play {
  rfsim::Settings settings;
  std::string waiting; ///< in the port's input queue before the tool opens it
  /// What the module sends, as it goes on the line; null: as it is.
  std::function<std::string(const std::string&)> reshape;
  std::string hang_up_at; ///< hangs up as soon as the wire holds this; empty: never
  /// The time each byte the module sends takes on the line (about 1 ms at 9600 bit/s); zero:
  /// what the module sends arrives at once, as on a pseudo-terminal.
  std::chrono::microseconds byte_time{0};
};

class StandIn {
  // The stand-in times the bytes it sends itself (Play::byte_time), so that a reshape sees each
  // answer whole: the module inside it runs on the instant line.
  static rfsim::Settings own_timing(rfsim::Settings settings) {
    settings.wire_time = false;
    return settings;
  }

public:
  explicit StandIn(Play play) : play_(std::move(play)), module_(own_timing(play_.settings)) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0 || pipe2(wake_, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    port_ = name;
    // Held open for the whole test: the master side then never reports a hang-up between two
    // opens, and what it writes waits in the port's queue until the tool reads it.
    slave_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Raw with CR in as LF, as the tools set the line: the waiting bytes are taken in as they
    // would be on a real port, and nothing is echoed back.
    termios settings{};
    tcgetattr(slave_, &settings);
    cfmakeraw(&settings);
    settings.c_iflag |= ICRNL;
    tcsetattr(slave_, TCSANOW, &settings);
    send(play_.waiting);
    thread_ = std::thread([this] { run(); });
  }
  ~StandIn() {
    if (thread_.joinable()) {
      const char byte = 1;
      const ssize_t written = write(wake_[1], &byte, 1);
      (void)written;
      thread_.join();
    }
    for (const int fd : {master_, slave_, wake_[0], wake_[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  const std::string& port() const { return port_; }
  /// Every byte received so far.
  std::string wire() const {
    const std::lock_guard lock(mutex_);
    return wire_;
  }
  bool in_command_mode() const {
    const std::lock_guard lock(mutex_);
    return module_.in_command_mode();
  }
  std::optional<std::string> value(std::string_view command) const {
    const std::lock_guard lock(mutex_);
    return module_.value(command);
  }

private:
  int host_rate() const {
    constexpr speed_t constants[] = {B1200, B2400, B4800, B9600, B19200, B38400, B57600, B115200};
    termios settings{};
    if (tcgetattr(master_, &settings) != 0) return 0;
    const auto* found =
        std::find(std::begin(constants), std::end(constants), cfgetospeed(&settings));
    return rfsim::rate_of_bd(static_cast<std::uint32_t>(found - std::begin(constants)));
  }

  void send(std::string bytes) const {
    if (play_.reshape && !bytes.empty()) bytes = play_.reshape(bytes);
    std::string_view rest = bytes;
    const bool paced = play_.byte_time.count() > 0;
    while (!rest.empty()) {
      const ssize_t written = write(master_, rest.data(), paced ? 1 : rest.size());
      if (written < 0 && errno != EINTR) return;
      if (written > 0) rest.remove_prefix(static_cast<std::size_t>(written));
      if (paced) std::this_thread::sleep_for(play_.byte_time);
    }
  }

  void run() {
    for (;;) {
      int timeout = -1;
      {
        const std::lock_guard lock(mutex_);
        if (const std::optional<rfsim::Time> next = module_.next_event()) {
          const auto left =
              std::chrono::ceil<std::chrono::milliseconds>(*next - rfsim::Clock::now());
          timeout = static_cast<int>(std::clamp<long long>(left.count(), 0, 60'000));
        }
      }
      pollfd watch[2] = {{wake_[0], POLLIN, 0}, {master_, POLLIN, 0}};
      if (poll(watch, 2, timeout) < 0 && errno != EINTR) return;
      if (watch[0].revents != 0) return;
      const rfsim::Time now = rfsim::Clock::now();
      std::string out;
      {
        const std::lock_guard lock(mutex_);
        if ((watch[1].revents & POLLIN) != 0) {
          char buffer[4096];
          const ssize_t count = read(master_, buffer, sizeof buffer);
          if (count > 0) {
            const std::string bytes(buffer, static_cast<std::size_t>(count));
            module_.receive(bytes, now, host_rate());
            wire_ += bytes;
            if (!play_.hang_up_at.empty() && wire_.find(play_.hang_up_at) != std::string::npos) {
              // As an adapter pulled out: the tool's side of the line hangs up.
              close(master_);
              close(slave_);
              master_ = slave_ = -1;
              return;
            }
          }
        }
        out = module_.output(now);
      }
      send(out);
    }
  }

  Play play_;
  mutable std::mutex mutex_;
  rfsim::Module module_;
  std::string wire_;
  std::string port_;
  int master_ = -1;
  int slave_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

} // namespace test
