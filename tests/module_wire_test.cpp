// The line's own time in the emulator's protocol logic, on a simulated clock: each byte takes
// 10 bit times, both ways.

#include <gtest/gtest.h>

#include <vector>

#include "rfsim/module.h"
#include "rfsim/wire.h"
#include "support/module_host.h"
#include "support/param_name.h"

namespace {

using namespace std::chrono_literals;
using rfsim::Settings;
using rfsim::Time;
using test::Host;

// A module on a real line that answers the moment a line is in, so that the times are the
// line's alone.
Settings on_the_line(int bd = 3) {
  Settings settings;
  settings.bd = bd;
  settings.answer_delay = 0ms;
  return settings;
}

struct Speed {
  const char* name;
  int bd;
  int rate;
};

class WireTime : public testing::TestWithParam<Speed> {};

TEST_P(WireTime, AnAnswerCrossesOneByteTimeAfterAnotherOnceItsLineIsIn) {
  Host host(on_the_line(GetParam().bd), GetParam().rate);
  ASSERT_EQ(host.enter(), "OK\r");
  const auto byte = rfsim::byte_time(GetParam().rate);
  const Time sent = host.now;
  EXPECT_EQ(host.send("atsl\r"), "");
  const std::vector<test::Arrival> arrivals = host.follow(1s);
  const std::string answer = "4086D1E5\r";
  ASSERT_EQ(arrivals.size(), answer.size());
  for (std::size_t i = 0; i < answer.size(); ++i) {
    // The line of 5 bytes is in at 5 byte times; answer byte i has crossed i + 1 later.
    EXPECT_EQ(arrivals[i].at, sent + byte * static_cast<long>(5 + i + 1)) << "byte " << i;
    EXPECT_EQ(arrivals[i].bytes, answer.substr(i, 1));
  }
}

INSTANTIATE_TEST_SUITE_P(Speeds, WireTime,
                         testing::Values(Speed{"At1200", 0, 1200}, Speed{"At9600", 3, 9600},
                                         Speed{"At115200", 7, 115200}),
                         test::ByName());

TEST(WireTime, ByteTimesAreTenBitTimes) {
  EXPECT_EQ(rfsim::byte_time(9600), 1'041'667ns);
  EXPECT_EQ(rfsim::byte_time(1200), 8'333'334ns);
  EXPECT_EQ(rfsim::byte_time(115200), 86'806ns);
  EXPECT_EQ(rfsim::byte_time(0), 0ns);
}

TEST(WireTime, ALineOfNBytesActsNByteTimesAfterItsFirstByte) {
  Host host(on_the_line());
  ASSERT_EQ(host.enter(), "OK\r");
  const auto byte = rfsim::byte_time(9600);
  host.send("atcn\r");
  host.wait(5 * byte - 1ns);
  EXPECT_TRUE(host.module.in_command_mode()) << "the CR is still on the line";
  host.wait(1ns);
  EXPECT_FALSE(host.module.in_command_mode());
}

TEST(WireTime, BytesWrittenFasterThanTheLineRunsQueueUpBothWays) {
  Host host(on_the_line());
  ASSERT_EQ(host.enter(), "OK\r");
  const auto byte = rfsim::byte_time(9600);
  const Time sent = host.now;
  host.send("atid\ratmy\r");
  // "3332\r" once the first line is in (5 byte times), "0\r" once the second is in (10) and
  // the first answer has left the line.
  const std::vector<test::Arrival> arrivals = host.follow(1s);
  const std::vector<std::pair<long, std::string>> expected = {
      {6, "3"}, {7, "3"}, {8, "3"}, {9, "2"}, {10, "\r"}, {11, "0"}, {12, "\r"}};
  ASSERT_EQ(arrivals.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(arrivals[i].at, sent + byte * expected[i].first) << "byte " << i;
    EXPECT_EQ(arrivals[i].bytes, expected[i].second) << "byte " << i;
  }
}

// "+++" after a long silence; when it was written.
Time pluses(Host& host) {
  host.wait(2s);
  const Time sent = host.now;
  host.send("+++");
  return sent;
}

TEST(WireTime, TheOkToEntryLeavesAGuardTimeAfterTheLastPlusHasCrossed) {
  Host host(on_the_line());
  const auto byte = rfsim::byte_time(9600);
  const Time sent = pluses(host);
  const std::vector<test::Arrival> arrivals = host.follow(2s);
  ASSERT_EQ(arrivals.size(), 3U);
  EXPECT_EQ(arrivals.front().at, sent + 3 * byte + 1s + byte);
  EXPECT_EQ(arrivals.back().at, sent + 3 * byte + 1s + 3 * byte);
}

struct Silence {
  const char* name;
  std::chrono::nanoseconds gap; // from the end of the byte before to the first '+'
  bool entered;
};

class GuardBefore : public testing::TestWithParam<Silence> {};

TEST_P(GuardBefore, CountsTheLineQuietFromTheLastByteThatCrossed) {
  Host host(on_the_line());
  host.wait(2s);
  host.send("x");
  host.wait(rfsim::byte_time(9600) + GetParam().gap);
  host.send("+++");
  EXPECT_EQ(host.collect(2s), GetParam().entered ? "OK\r" : "");
}

INSTANTIATE_TEST_SUITE_P(Gaps, GuardBefore,
                         testing::Values(Silence{"AGuardTime", 1s, true},
                                         Silence{"ANanosecondLess", 1s - 1ns, false}),
                         test::ByName());

class GuardAfter : public testing::TestWithParam<Silence> {};

TEST_P(GuardAfter, IsBrokenByAByteThatStartsInsideIt) {
  Host host(on_the_line());
  pluses(host);
  // The silence ends a guard time after the last '+' has crossed.
  host.wait(3 * rfsim::byte_time(9600) + GetParam().gap);
  host.send("\r");
  EXPECT_EQ(host.collect(2s), GetParam().entered ? "OK\rERROR\r" : "");
}

INSTANTIATE_TEST_SUITE_P(Gaps, GuardAfter,
                         testing::Values(Silence{"ByteAtTheEnd", 1s, true},
                                         Silence{"ByteJustBefore", 1s - 1ns, false}),
                         test::ByName());

TEST(WireTime, TheOkToCnCrossesAtTheOldSpeedAndTheNextAnswerAtTheNew) {
  Host host(on_the_line());
  ASSERT_EQ(host.enter(), "OK\r");
  ASSERT_EQ(host.ask("atbd7\r", 100ms), "OK\r");
  const Time sent = host.now;
  host.send("atcn\r");
  const auto slow = rfsim::byte_time(9600);
  const std::vector<test::Arrival> ok = host.follow(1s);
  ASSERT_EQ(ok.size(), 3U);
  EXPECT_EQ(ok.back().at, sent + 5 * slow + 3 * slow);
  EXPECT_EQ(host.module.line_rate(), 115200);

  host.rate = 115200;
  ASSERT_EQ(host.enter(), "OK\r");
  const auto fast = rfsim::byte_time(115200);
  const Time asked = host.now;
  host.send("atbd\r");
  const std::vector<test::Arrival> answer = host.follow(1s);
  ASSERT_EQ(answer.size(), 2U);
  EXPECT_EQ(answer.back().at, asked + 5 * fast + 2 * fast);
}

TEST(WireTime, OffAnswersAtOnce) {
  Settings settings = on_the_line();
  settings.wire_time = false;
  Host host(settings);
  ASSERT_EQ(host.enter(), "OK\r");
  EXPECT_EQ(host.send("atsl\r"), "4086D1E5\r");
}

// The line itself: messages in the order they are ready, none overtaking one that has begun.
TEST(Wire, SendsMessagesInTheOrderTheyAreReadyWithoutOvertakingOneBegun) {
  rfsim::Wire wire;
  const Time zero{};
  wire.queue(zero + 10ms, "late", 1ms);
  wire.queue(zero + 5ms, "early", 1ms);
  EXPECT_EQ(wire.take(zero + 10ms), "early") << "5 bytes from 5 ms";
  // "late" starts at 10 ms; one ready at 11 ms waits for it.
  EXPECT_EQ(wire.take(zero + 11ms), "l");
  wire.queue(zero + 11ms, "!", 1ms);
  EXPECT_EQ(wire.take(zero + 15ms), "ate!");
  EXPECT_TRUE(wire.empty());
  EXPECT_FALSE(wire.next_end().has_value());
  // Without byte times a message crosses whole the moment it is ready.
  wire.queue(zero + 20ms, "all", 0ns);
  EXPECT_EQ(wire.take(zero + 20ms), "all");
}

} // namespace
