#include <gtest/gtest.h>

#include "serial_link.h"

namespace {

struct SpeedCase {
  const char* text;
  bool known;
  speed_t expected; // the speed afterwards, starting from B19200
};

class SpeedLookup : public testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedLookup, SetsTheSpeedOnlyForModesAndLineSpeeds) {
  speed = B19200;
  EXPECT_EQ(lookup_speed(GetParam().text), GetParam().known);
  EXPECT_EQ(speed, GetParam().expected);
}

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

TEST(SpeedTable, HasEightRowsInModeOrderAndEndsWithANullRow) {
  int rows = 0;
  for (const SpeedEntry* row = speeds; row->mode != nullptr; ++row, ++rows) {
    EXPECT_EQ(row->mode, std::to_string(rows));
    EXPECT_EQ(rate_of(row->constant), row->rate);
  }
  EXPECT_EQ(rows, 8);
}

struct PortCase {
  const char* text;
  const char* path; // nullptr: refused
};

class PortLookup : public testing::TestWithParam<PortCase> {};

TEST_P(PortLookup, MapsNamesExactlyAndTakesPathsAsGiven) {
  serialPort = "";
  const bool known = lookup_port(GetParam().text);
  if (GetParam().path == nullptr) {
    EXPECT_FALSE(known);
    EXPECT_STREQ(serialPort, "");
  } else {
    EXPECT_TRUE(known);
    EXPECT_STREQ(serialPort, GetParam().path);
  }
}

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
