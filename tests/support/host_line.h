#pragma once
// The emulator's port opened as a serial program opens it: raw, at one speed, with reads that
// wait for expected content up to a deadline.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

namespace test {

// The port opened as a serial program does: raw, at one speed.
class HostLine {
public:
  HostLine(const std::string& path, speed_t speed) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(fd_, 0) << path;
    termios settings{};
    tcgetattr(fd_, &settings);
    cfmakeraw(&settings);
    cfsetspeed(&settings, speed);
    tcsetattr(fd_, TCSANOW, &settings);
  }
  ~HostLine() {
    if (fd_ >= 0) close(fd_);
  }
  HostLine(const HostLine&) = delete;
  HostLine& operator=(const HostLine&) = delete;

  void write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      ASSERT_GT(written, 0);
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  /// Reads until what came ends with `ending`, or `limit` has passed.
  std::string read_until(std::string_view ending,
                         std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::string got;
    const std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + limit;
    while (!ends_with(got, ending) && read_some(got, until)) {
    }
    return got;
  }
  /// Up to `count` bytes, as they come within `limit`.
  std::string read_bytes(std::size_t count, std::chrono::milliseconds limit) {
    std::string got;
    const std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + limit;
    while (got.size() < count && read_some(got, until)) {
    }
    return got;
  }
  /// Everything that comes within `span`.
  std::string read_for(std::chrono::milliseconds span) {
    std::string got;
    const std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + span;
    while (read_some(got, until)) {
    }
    return got;
  }
  /// What one read gets once bytes are waiting, within `limit`: bytes that the other side
  /// wrote together come together.
  std::string read_chunk(std::chrono::milliseconds limit) {
    pollfd watch{fd_, POLLIN, 0};
    if (poll(&watch, 1, static_cast<int>(limit.count())) <= 0) return "";
    char bytes[256];
    const ssize_t count = ::read(fd_, bytes, sizeof bytes);
    if (count <= 0) return "";
    last_arrival_ = std::chrono::steady_clock::now();
    return std::string(bytes, static_cast<std::size_t>(count));
  }
  /// When the last byte read arrived.
  std::chrono::steady_clock::time_point last_arrival() const { return last_arrival_; }

private:
  static bool ends_with(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
  }
  bool read_some(std::string& got, std::chrono::steady_clock::time_point until) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
            .count();
    pollfd watch{fd_, POLLIN, 0};
    if (left <= 0 || poll(&watch, 1, static_cast<int>(left)) <= 0) return false;
    char byte = 0;
    // One byte at a time, so that each is stamped when it came.
    if (::read(fd_, &byte, 1) != 1) return false;
    got += byte;
    last_arrival_ = std::chrono::steady_clock::now();
    return true;
  }

  int fd_ = -1;
  std::chrono::steady_clock::time_point last_arrival_;
};

} // namespace test
