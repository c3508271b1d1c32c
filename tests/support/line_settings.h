#pragma once
// A port's settings as another program sees them before and after a tool's run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace test {

/// The settings of `port` now.
inline termios settings_of(const std::string& port) {
  termios settings{};
  const int fd = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(fd, 0) << port;
  if (fd < 0) return settings;
  EXPECT_EQ(tcgetattr(fd, &settings), 0) << port;
  close(fd);
  return settings;
}

/// Leaves `port` as another program might have: its settings changed by `edit`. Returns them as
/// the driver keeps them.
inline termios leave_port(const std::string& port, void (*edit)(termios&)) {
  termios settings = settings_of(port);
  edit(settings);
  const int fd = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(fd, 0) << port;
  if (fd < 0) return settings;
  EXPECT_EQ(tcsetattr(fd, TCSANOW, &settings), 0) << port;
  close(fd);
  return settings_of(port);
}

/// Whether two settings are the same line: every flag, control character and speed.
inline ::testing::AssertionResult same_line(const termios& actual, const termios& expected) {
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  const auto differs = [&result](const std::string& what, unsigned long a, unsigned long e) {
    if (result) result = ::testing::AssertionFailure();
    result << what << " is 0" << std::oct << a << " instead of 0" << e << std::dec << "; ";
  };
  if (actual.c_iflag != expected.c_iflag) differs("c_iflag", actual.c_iflag, expected.c_iflag);
  if (actual.c_oflag != expected.c_oflag) differs("c_oflag", actual.c_oflag, expected.c_oflag);
  if (actual.c_cflag != expected.c_cflag) differs("c_cflag", actual.c_cflag, expected.c_cflag);
  if (actual.c_lflag != expected.c_lflag) differs("c_lflag", actual.c_lflag, expected.c_lflag);
  for (std::size_t i = 0; i < NCCS; ++i) {
    if (actual.c_cc[i] != expected.c_cc[i]) {
      differs("c_cc[" + std::to_string(i) + "]", actual.c_cc[i], expected.c_cc[i]);
    }
  }
  if (cfgetospeed(&actual) != cfgetospeed(&expected)) {
    differs("the speed", cfgetospeed(&actual), cfgetospeed(&expected));
  }
  return result;
}

} // namespace test
