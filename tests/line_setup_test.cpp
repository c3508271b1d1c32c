// The line setup on a real pseudo-terminal: which flags change, which stay as read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "line/serial_link.h"
#include "support/emulator.h"
#include "support/line_settings.h"
#include "support/param_name.h"

namespace {

// Leaves a pseudo-terminal in a chosen state, opens it through open_serial_link and reads the
// terminal back to see which flags moved. Each Start holds one such state, and the parameterised
// test runs the whole cycle on it: dirty the line, open, compare, restore, restore again. A
// separate test does a shorter cycle for hardware flow control, once with it asked for and once
// without.
struct Start {
  const char* name;
  tcflag_t iflag, oflag, cflag, lflag;
  cc_t vmin, vtime;
};

class LineSetup : public testing::TestWithParam<Start> {};

// Flags that the setup must leave as it found them.
constexpr tcflag_t kept_iflag = BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | IMAXBEL | IUTF8;
constexpr tcflag_t kept_lflag = IEXTEN | ECHOK | ECHONL | NOFLSH | TOSTOP;
// With OPOST off these bits have no effect on output, yet they must still read back as they were
// found.
constexpr tcflag_t kept_oflag = ONLCR | OCRNL | ONOCR | ONLRET;

TEST_P(LineSetup, ChangesExactlyTheFlagsItMustAndKeepsTheRest) {
  test::Emulator module;
  const Start& start = GetParam();
  {
    // Leave the device as another program might have: every bit in or out.
    const int fd = open(module.port().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios before{};
    ASSERT_EQ(tcgetattr(fd, &before), 0);
    before.c_iflag = start.iflag;
    before.c_oflag = start.oflag;
    before.c_cflag = start.cflag;
    before.c_lflag = start.lflag;
    before.c_cc[VMIN] = start.vmin;
    before.c_cc[VTIME] = start.vtime;
    // Must follow the assignment to c_cflag, because Linux keeps the speed in bits of that field
    // and the assignment would wipe it. B38400 differs from the B9600 asked for below, so the
    // speed checks can't pass on a line left alone.
    cfsetspeed(&before, B38400);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &before), 0);
    close(fd);
  }
  SerialLink link;
  link.path = module.port().c_str();
  link.speed = B9600;
  std::string error;
  ASSERT_TRUE(open_serial_link(link, error)) << error;
  const int sd = link.port_fd;

  termios after{};
  // Asks the terminal itself, since tcsetattr reports success even when only some of the requested
  // changes took.
  ASSERT_EQ(tcgetattr(sd, &after), 0);
  EXPECT_EQ(cfgetispeed(&after), B9600);
  EXPECT_EQ(cfgetospeed(&after), B9600);
  EXPECT_EQ(after.c_iflag & (IXON | IXOFF | IXANY | IGNBRK | IGNCR | INLCR | IUCLC), 0U);
  EXPECT_NE(after.c_iflag & ICRNL, 0U);
  // AllSet catches a setup that clears one of these bits, AllClear one that sets it.
  EXPECT_EQ(after.c_iflag & kept_iflag, start.iflag & kept_iflag);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ECHOE | ISIG | EXTPROC), 0U);
  EXPECT_EQ(after.c_lflag & kept_lflag, start.lflag & kept_lflag);
  EXPECT_EQ(after.c_oflag & OPOST, 0U);
  EXPECT_EQ(after.c_oflag & kept_oflag, start.oflag & kept_oflag);
  // PARENB and CSTOPB are in the mask but not in the expected value, so both must be off: 8 data
  // bits, no parity, one stop bit.
  EXPECT_EQ(after.c_cflag & (CLOCAL | CREAD | CSIZE | PARENB | CSTOPB), CLOCAL | CREAD | CS8);
  EXPECT_EQ(after.c_cflag & CRTSCTS, 0U);
  EXPECT_EQ(after.c_cc[VMIN], 1);
  EXPECT_EQ(after.c_cc[VTIME], 0);
  // Writes return instead of blocking, so that each can have a deadline.
  EXPECT_NE(fcntl(sd, F_GETFL) & O_NONBLOCK, 0);
  // Put back as found, once.
  restore_serial_link(link);
  termios restored{};
  ASSERT_EQ(tcgetattr(sd, &restored), 0);
  EXPECT_TRUE(test::same_line(restored, link.found_settings));
  // Puts the run's settings back by hand, so that a second restore that still acted would show by
  // bringing the found settings back.
  ASSERT_EQ(tcsetattr(sd, TCSANOW, &link.line_settings), 0);
  restore_serial_link(link);
  ASSERT_EQ(tcgetattr(sd, &restored), 0);
  EXPECT_TRUE(test::same_line(restored, link.line_settings)) << "a second restore does nothing";
}

constexpr tcflag_t all = ~tcflag_t{0};

// AllSet leaves the speed bits out of c_cflag, as cfsetspeed chooses the speed. Its VMIN 0 and
// VTIME 5 make the checks for 1 and 0 prove a change; the other two cases start at those values.
INSTANTIATE_TEST_SUITE_P(
    From, LineSetup,
    testing::Values(Start{"AllClear", 0, 0, CS5, 0, 1, 0},
                    Start{"AllSet", all, all, all & ~tcflag_t{CBAUD | CIBAUD | CBAUDEX}, all, 0, 5},
                    Start{"LinuxDefault", ICRNL | IXON | IUTF8, OPOST | ONLCR, CS8 | CREAD | HUPCL,
                          ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN, 1, 0}),
    test::ByName());

// --flow rtscts: CRTSCTS on for the run, whatever the last program left, and off again after.
TEST(LineFlow, HardwareFlowControlIsOnForTheRunOnlyWhenAskedFor) {
  for (const LineFlow flow : {LineFlow::none, LineFlow::rtscts}) {
    test::Emulator module;
    SerialLink link;
    link.path = module.port().c_str();
    link.flow = flow;
    std::string error;
    ASSERT_TRUE(open_serial_link(link, error)) << error;
    termios during{};
    ASSERT_EQ(tcgetattr(link.port_fd, &during), 0);
    EXPECT_EQ((during.c_cflag & CRTSCTS) != 0, flow == LineFlow::rtscts);
    EXPECT_EQ(during.c_cflag & (CLOCAL | CREAD | CSIZE), CLOCAL | CREAD | CS8);
    restore_serial_link(link);
    termios after{};
    ASSERT_EQ(tcgetattr(link.port_fd, &after), 0);
    // Compared with what was found, not with zero, so the check holds whichever way the line
    // began.
    EXPECT_EQ(after.c_cflag & CRTSCTS, link.found_settings.c_cflag & CRTSCTS);
  }
}

} // namespace
