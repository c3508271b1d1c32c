// The module's whole configuration on a simulated clock: every settable parameter of the family
// with its default and range, in command mode and in frames, and what WR, FR and RE do to them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rfsim/module.h"
#include "support/module_frames.h"
#include "support/module_host.h"
#include "support/param_name.h"

namespace {

using namespace std::chrono_literals;
using rfsim::Settings;
using test::api;
using test::at;
using test::bytes;
using test::exchange;
using test::frames_in;
using test::Host;
using test::response;

// A parameter's factory value as a read shows it, and the lowest and highest values it takes
// (hex, as a line gives them); an empty bound: nothing lies beyond it.
struct Range {
  const char* name;
  const char* shown;
  const char* lowest;
  const char* highest;
  const char* below;
  const char* above;
};

// In the order of the maker's groups: network, radio, sleep, serial, I/O, command mode.
const Range ranges[] = {
    {"CH", "C", "B", "1A", "A", "1B"},
    {"ID", "3332", "0", "FFFF", "", "10000"},
    {"DH", "0", "0", "FFFFFFFF", "", "100000000"},
    {"DL", "0", "0", "FFFFFFFF", "", "100000000"},
    {"MY", "0", "0", "FFFF", "", "10000"},
    {"MM", "0", "0", "3", "", "4"},
    {"RR", "0", "0", "6", "", "7"},
    {"RN", "0", "0", "3", "", "4"},
    {"NT", "19", "1", "FC", "0", "FD"},
    {"NO", "0", "0", "1", "", "2"},
    {"CE", "0", "0", "1", "", "2"},
    {"SC", "1FFE", "0", "FFFF", "", "10000"},
    {"SD", "4", "0", "F", "", "10"},
    {"A1", "0", "0", "F", "", "10"},
    {"A2", "0", "0", "7", "", "8"},
    {"EE", "0", "0", "1", "", "2"},
    {"PL", "4", "0", "4", "", "5"},
    {"CA", "2C", "24", "50", "23", "51"},
    {"SM", "0", "0", "6", "", "7"},
    {"ST", "1388", "1", "FFFF", "0", "10000"},
    {"SP", "0", "0", "68B0", "", "68B1"},
    {"DP", "3E8", "1", "68B0", "0", "68B1"},
    {"SO", "0", "0", "6", "", "7"},
    {"BD", "3", "0", "7", "", "8"},
    {"NB", "0", "0", "4", "", "5"},
    {"RO", "3", "0", "FF", "", "100"},
    {"AP", "0", "0", "2", "", "3"},
    {"PR", "FF", "0", "FF", "", "100"},
    {"D0", "0", "0", "5", "", "6"},
    {"D1", "0", "0", "5", "", "6"},
    {"D2", "0", "0", "5", "", "6"},
    {"D3", "0", "0", "5", "", "6"},
    {"D4", "0", "0", "5", "", "6"},
    {"D5", "1", "0", "5", "", "6"},
    {"D6", "0", "0", "5", "", "6"},
    {"D7", "1", "0", "7", "", "8"},
    {"D8", "0", "0", "5", "", "6"},
    {"IU", "1", "0", "1", "", "2"},
    {"IT", "1", "1", "FF", "0", "100"},
    {"IC", "0", "0", "FF", "", "100"},
    {"IR", "0", "0", "FFFF", "", "10000"},
    {"IA", "FFFFFFFFFFFFFFFF", "0", "FFFFFFFFFFFFFFFF", "", "10000000000000000"},
    {"P0", "1", "0", "2", "", "3"},
    {"P1", "0", "0", "2", "", "3"},
    {"PT", "FF", "0", "FF", "", "100"},
    {"RP", "28", "0", "FF", "", "100"},
    {"CT", "64", "2", "FFFF", "1", "10000"},
    {"GT", "3E8", "2", "CE4", "1", "CE5"},
    {"CC", "2B", "0", "FF", "", "100"},
};

std::string lower(std::string text) {
  for (char& ch : text)
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

// A parameter's value of `digits` hex digits as frame bytes of its width.
std::string value_bytes(std::string_view digits, int width) {
  const unsigned long long value = std::stoull(std::string(digits), nullptr, 16);
  std::string data;
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
    data += static_cast<char>((value >> shift) & 0xFF);
  return data;
}

// A module in command mode, with a guard time and timeout that leave the sets of GT and CT
// time to answer.
Host in_command_mode() {
  Host host;
  EXPECT_EQ(host.enter(), "OK\r");
  return host;
}

class EveryParameter : public testing::TestWithParam<Range> {};

TEST_P(EveryParameter, ReadsItsDefaultAndTakesItsWholeRangeInCommandMode) {
  const Range& range = GetParam();
  const std::string command = "at" + lower(range.name);
  Host host = in_command_mode();
  EXPECT_EQ(host.send(command + "\r"), std::string(range.shown) + "\r");
  if (*range.below != '\0') {
    EXPECT_EQ(host.send(command + range.below + "\r"), "ERROR\r");
  }
  EXPECT_EQ(host.send(command + range.above + "\r"), "ERROR\r");
  EXPECT_EQ(host.send(command + "\r"), std::string(range.shown) + "\r") << "refusals set nothing";
  for (const char* value : {range.lowest, range.highest}) {
    EXPECT_EQ(host.send(command + value + "\r"), "OK\r") << value;
    EXPECT_EQ(host.send(command + "\r"), std::string(value) + "\r");
  }
}

TEST_P(EveryParameter, AnswersInvalidParameterOutOfRangeInAFrame) {
  const Range& range = GetParam();
  Host host(api(1));
  host.wait(0ns);
  const std::string name = range.name;
  const std::vector<std::string> read = exchange(host, {at(name)}, 1);
  ASSERT_EQ(read.size(), 1U);
  // The width a read answers in is the width a set takes; the value is the one a line shows
  // (the default but for AP, which is the mode the module runs in here).
  const auto width = static_cast<int>(read[0].size() - 5);
  EXPECT_EQ(read[0], response(name, 1, 0, value_bytes(*host.module.value(name), width)));
  const std::string highest = value_bytes(range.highest, width);
  EXPECT_EQ(exchange(host, {at(name, 2, highest, 0x09), at(name, 3, "", 0x09)}, 1),
            (std::vector<std::string>{response(name, 2, 0), response(name, 3, 0, highest)}));
  // One more than the highest, in a byte more than the width when it does not fit.
  const std::string above = std::string(range.above).size() > 2 * static_cast<std::size_t>(width)
                                ? "\x01" + std::string(static_cast<std::size_t>(width), '\0')
                                : value_bytes(range.above, width);
  EXPECT_EQ(exchange(host, {at(name, 4, above, 0x09)}, 1),
            std::vector<std::string>{response(name, 4, 3)});
}

INSTANTIATE_TEST_SUITE_P(Family, EveryParameter, testing::ValuesIn(ranges), test::ByName());

TEST(ModuleConfiguration, IdentityAndCountersAreReadOnly) {
  Host host = in_command_mode();
  const std::pair<const char*, const char*> identity[] = {
      {"sh", "13A200"}, {"sl", "4086D1E5"}, {"hv", "1744"}, {"vr", "10EF"},
      {"db", "28"},     {"ec", "0"},        {"ea", "0"}};
  for (const auto& [name, shown] : identity) {
    EXPECT_EQ(host.send("at" + std::string(name) + "\r"), std::string(shown) + "\r") << name;
    EXPECT_EQ(host.send("at" + std::string(name) + "1\r"), "ERROR\r") << name;
  }
  Host frames(api(1));
  frames.wait(0ns);
  EXPECT_EQ(exchange(frames, {at("EC", 1, bytes({0, 0})), at("DB", 2, bytes({1}))}, 1),
            (std::vector<std::string>{response("EC", 1, 1), response("DB", 2, 1)}));
}

TEST(ModuleConfiguration, ALineTakesLeadingZerosUpToTheWidthOfTheWidest) {
  Host host = in_command_mode();
  EXPECT_EQ(host.send("atid00001\r"), "OK\r") << "eight digits for any parameter";
  EXPECT_EQ(host.send("atid000000001\r"), "ERROR\r");
  EXPECT_EQ(host.send("atia00000000000000001\r"), "ERROR\r");
  EXPECT_EQ(host.send("atia0013A20040B00001\r"), "OK\r");
  EXPECT_EQ(host.send("atia\r"), "13A20040B00001\r");
}

// Sets ID and NI, saves them, then changes them again without saving.
void save_then_change(Host& host) {
  for (const char* line : {"atid1111\r", "atniSaved\r", "atkyAB\r", "atwr\r", "atid2222\r",
                           "atniUnsaved\r", "atky\r", "atkyCD\r"}) {
    EXPECT_EQ(host.send(line), "OK\r") << line;
  }
}

TEST(ModuleConfiguration, FrKeepsWhatWrSavedDropsTheRestAndLeavesCommandMode) {
  Host host = in_command_mode();
  save_then_change(host);
  EXPECT_EQ(host.send("atfr\r"), "OK\r");
  EXPECT_FALSE(host.module.in_command_mode());
  EXPECT_EQ(host.module.value("ID"), "1111");
  EXPECT_EQ(host.module.value("NI"), "Saved");
  EXPECT_EQ(host.module.key(), "AB");
  ASSERT_EQ(host.enter(), "OK\r");
  EXPECT_EQ(host.send("atid\r"), "1111\r");
  EXPECT_EQ(host.send("atfr1\r"), "ERROR\r");
}

TEST(ModuleConfiguration, ReRestoresTheFactoryValuesUntilAResetUnlessWrSavesThem) {
  Host host = in_command_mode();
  save_then_change(host);
  EXPECT_EQ(host.send("atre\r"), "OK\r");
  EXPECT_EQ(host.send("atid\r"), "3332\r");
  EXPECT_EQ(host.send("atni\r"), " \r");
  EXPECT_EQ(host.module.key(), "");
  EXPECT_EQ(host.send("atfr\r"), "OK\r");
  EXPECT_EQ(host.module.value("ID"), "1111") << "RE alone is not saved";
  ASSERT_EQ(host.enter(), "OK\r");
  EXPECT_EQ(host.send("atre\r"), "OK\r");
  EXPECT_EQ(host.send("atwr\r"), "OK\r");
  EXPECT_EQ(host.send("atfr\r"), "OK\r");
  EXPECT_EQ(host.module.value("ID"), "3332");
  EXPECT_EQ(host.module.value("NI"), " ");
}

TEST(ModuleConfiguration, FrInAFrameAnswersThenSaysWatchdogResetAndRunsWithTheSavedValues) {
  for (const int mode : {1, 2}) {
    Host host(api(mode));
    host.wait(0ns);
    // Saved: API mode `mode` at 9600 bit/s; not saved: 115200 bit/s and no API mode.
    EXPECT_EQ(exchange(host,
                       {at("WR"), at("BD", 2, bytes({7}), 0x09), at("AP", 3, bytes({0}), 0x09)},
                       mode)
                  .size(),
              3U);
    EXPECT_EQ(exchange(host, {at("FR", 4)}, mode),
              (std::vector<std::string>{response("FR", 4, 0), bytes({0x8A, 0x01})}))
        << "AP=" << mode;
    EXPECT_EQ(host.module.api_mode(), mode);
    EXPECT_EQ(host.module.line_rate(), 9600);
    EXPECT_EQ(exchange(host, {at("BD", 5)}, mode),
              std::vector<std::string>{response("BD", 5, 0, bytes({0, 0, 0, 3}))});
  }
}

TEST(ModuleConfiguration, ACoordinatorSaysSoAfterItsReset) {
  Host host(api(1));
  host.wait(0ns);
  EXPECT_EQ(
      exchange(host, {at("CE", 1, bytes({1})), at("WR", 2), at("FR", 3)}, 1),
      (std::vector<std::string>{response("CE", 1, 0), response("WR", 2, 0), response("FR", 3, 0),
                                bytes({0x8A, 0x01}), bytes({0x8A, 0x06})}));
}

TEST(ModuleConfiguration, FrFromCommandModeInApiModeSaysSoInAFrame) {
  Host host(api(1));
  host.wait(0ns);
  ASSERT_EQ(host.enter(), "OK\r");
  const std::string answer = host.send("atfr\r");
  ASSERT_EQ(answer.substr(0, 3), "OK\r");
  EXPECT_EQ(frames_in(answer.substr(3), false), std::vector<std::string>{bytes({0x8A, 0x01})});
  EXPECT_FALSE(host.module.in_command_mode());
}

} // namespace
