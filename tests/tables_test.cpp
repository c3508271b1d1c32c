/*
 * Checks the speed and port lookups one text at a time, then the two listings built for the usage
 * texts. Each table row becomes its own test case, so a failure points to a single text. Refused
 * texts sit beside accepted ones, which pins down how strict the matching is.
 */
#include <gtest/gtest.h>

#include "line/ports.h"
#include "line/speeds.h"

namespace {

struct SpeedCase {
  const char* text;
  // The return value expected of lookup_speed.
  bool known;
  speed_t expected; // the speed afterwards, starting from B19200
};

class SpeedLookup : public testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedLookup, SetsTheSpeedOnlyForModesAndLineSpeeds) {
  // Starting from a real speed shows whether a refused text leaves the caller's value alone: "8"
  // must return false and keep B19200. For "4" the result equals the start, so only the return
  // value tells.
  speed_t speed = B19200;
  EXPECT_EQ(lookup_speed(GetParam().text, speed), GetParam().known);
  EXPECT_EQ(speed, GetParam().expected);
}

// The whole text must match: "04", "09600" and "3 " would pass a lenient number parse but are
// refused here.
INSTANTIATE_TEST_SUITE_P(
    Table, SpeedLookup,
    testing::Values(SpeedCase{"0", true, B1200}, SpeedCase{"1", true, B2400},
                    SpeedCase{"2", true, B4800}, SpeedCase{"3", true, B9600},
                    SpeedCase{"4", true, B19200}, SpeedCase{"5", true, B38400},
                    SpeedCase{"6", true, B57600}, SpeedCase{"7", true, B115200},
                    SpeedCase{"1200", true, B1200}, SpeedCase{"9600", true, B9600},
                    SpeedCase{"115200", true, B115200}, SpeedCase{"8", false, B19200},
                    SpeedCase{"04", false, B19200}, SpeedCase{"3 ", false, B19200},
                    SpeedCase{"", false, B19200}, SpeedCase{"09600", false, B19200},
                    SpeedCase{"9600 ", false, B19200}, SpeedCase{"auto", false, B19200}));

// The usage texts are made from the tables; they must not move.
TEST(TablesText, ListsThePortsAndSpeedModesAsTheUsageTextsHaveThem) {
  // Compared character for character, so a new, renamed or reordered entry needs its change here
  // too.
  EXPECT_EQ(port_names(), "S0 S1 USB0 USB1");
  EXPECT_EQ(speed_modes(), "0->1200 1->2400 2->4800 3->9600 4->19200 5->38400 6->57600 7->115200");
}

struct PortCase {
  const char* text;
  const char* path; // nullptr: refused
};

class PortLookup : public testing::TestWithParam<PortCase> {};

TEST_P(PortLookup, MapsNamesExactlyAndTakesPathsAsGiven) {
  const char* path = lookup_port(GetParam().text);
  if (GetParam().path == nullptr) {
    EXPECT_EQ(path, nullptr);
  } else {
    // Compares the characters, not the pointers.
    EXPECT_STREQ(path, GetParam().path);
  }
}

// The accepted paths all contain a slash: "./ttyX" passes unchanged, while a bare "ttyUSB0" is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, PortLookup,
    testing::Values(PortCase{"S0", "/dev/ttyS0"}, PortCase{"S1", "/dev/ttyS1"},
                    PortCase{"USB0", "/dev/ttyUSB0"}, PortCase{"USB1", "/dev/ttyUSB1"},
                    PortCase{"/dev/ttyACM0", "/dev/ttyACM0"},
                    PortCase{"/dev/serial/by-id/usb-FTDI-if00", "/dev/serial/by-id/usb-FTDI-if00"},
                    PortCase{"./ttyX", "./ttyX"}, PortCase{"usb0", nullptr},
                    PortCase{"s0", nullptr}, PortCase{"USB2", nullptr}, PortCase{"", nullptr},
                    PortCase{"USB0 ", nullptr}, PortCase{"ttyUSB0", nullptr}));

} // namespace
