// What the emulated module does besides answering: radio traffic both ways outside command
// mode, and node discovery's answer of several lines. On a simulated clock.

#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

#include "rfsim/frame.h"
#include "rfsim/module.h"
#include "rfsim/nodes.h"
#include "support/module_host.h"
#include "support/param_name.h"

namespace {

using namespace std::chrono_literals;
using rfsim::Settings;
using rfsim::Time;
using test::Host;
using test::instant;

Settings with_traffic(Settings settings = instant()) {
  settings.remote_data = "hi";
  settings.remote_every = 100ms;
  return settings;
}

std::vector<std::chrono::milliseconds> times_after(Time from,
                                                   const std::vector<test::Arrival>& arrivals) {
  std::vector<std::chrono::milliseconds> times;
  for (const test::Arrival& arrival : arrivals)
    times.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(arrival.at - from));
  return times;
}

TEST(RadioTraffic, ComesEveryIntervalUntilCommandModeAndAgainAfterAtcn) {
  Host host(with_traffic());
  const Time started = host.now;
  const std::vector<test::Arrival> before = host.follow(350ms);
  EXPECT_EQ(times_after(started, before),
            (std::vector<std::chrono::milliseconds>{100ms, 200ms, 300ms}));
  for (const test::Arrival& arrival : before)
    EXPECT_EQ(arrival.bytes, "hi");

  // Traffic goes on through the guard times; the OK ends it.
  host.send("+++");
  std::string entry = host.collect(1100ms);
  ASSERT_GE(entry.size(), 3U);
  EXPECT_EQ(entry.substr(entry.size() - 3), "OK\r");
  entry.resize(entry.size() - 3);
  EXPECT_EQ(entry, "hihihihihihihihihihi") << "ten intervals inside the guard time";
  EXPECT_EQ(host.collect(5s), "") << "none in command mode";

  const Time left = host.now;
  EXPECT_EQ(host.send("atcn\r"), "OK\r");
  EXPECT_EQ(times_after(left, host.follow(250ms)),
            (std::vector<std::chrono::milliseconds>{100ms, 200ms}));
}

TEST(RadioTraffic, ComesAgainWhenCommandModeTimesOut) {
  Settings settings = with_traffic();
  settings.ct = 2; // 200 ms
  Host host(settings);
  host.send("+++");
  host.collect(1000ms); // up to the OK
  const Time entered = host.now;
  EXPECT_EQ(times_after(entered, host.follow(350ms)),
            (std::vector<std::chrono::milliseconds>{300ms}));
  EXPECT_FALSE(host.module.in_command_mode());
}

TEST(RadioTraffic, CrossesTheLineAtTheModulesSpeed) {
  Settings settings = with_traffic(Settings{});
  Host host(settings);
  const auto byte = rfsim::byte_time(9600);
  const std::vector<test::Arrival> arrivals = host.follow(100ms + 2 * byte);
  ASSERT_EQ(arrivals.size(), 2U);
  EXPECT_EQ(arrivals[0].at, Time{} + 100ms + byte);
  EXPECT_EQ(arrivals[1].at, Time{} + 100ms + 2 * byte);
}

// Traffic faster than the line carries it away: the module's buffer toward the host fills,
// and packets that find no room are lost, whole, so the host is never more than that buffer
// behind. The OK to "+++" then comes after at most the buffer's bytes.
TEST(RadioTraffic, FasterThanTheLineFillsTheBufferTowardTheHostAndTheRestIsLost) {
  for (const int ap : {0, 1}) {
    Settings settings;
    settings.ap = ap;
    settings.answer_delay = 0ms;
    settings.remote_data = "hello\r";
    settings.remote_every = 1ms;
    Host host(settings);
    const std::string packet =
        ap == 0 ? "hello\r"
                : rfsim::api::frame(std::string("\x81\x00\x01\x28\x00hello\r", 11), false);
    std::string got = host.module.output(host.now);
    std::size_t lost = 0;
    for (int step = 0; step < 20; ++step) {
      got += host.collect(100ms);
      for (const rfsim::Packet& gone : host.module.take_lost()) {
        EXPECT_EQ(gone.bytes, packet);
        lost += gone.bytes.size();
      }
    }
    const auto byte = rfsim::byte_time(9600);
    // Two seconds of traffic: the line carries 960 bytes a second.
    EXPECT_GE(lost, 2000 * packet.size() - 2 * 960 - 200) << "AP " << ap;
    if (ap == 0) {
      host.send("+++");
      const Time sent = host.now;
      std::string entry;
      std::optional<Time> ok_at;
      for (const test::Arrival& arrival : host.follow(2s)) {
        entry += arrival.bytes;
        if (!ok_at && entry.ends_with("OK\r")) ok_at = arrival.at;
      }
      ASSERT_TRUE(ok_at) << entry;
      // Three pluses, the guard time, then what the buffer held and the OK.
      EXPECT_LE(*ok_at, sent + 1000ms + byte * (3 + 200 + 3));
      EXPECT_EQ(entry.substr(0, entry.size() - 3).find_first_not_of("hello\r"), std::string::npos);
    }
    // Whole packets one after another reached the host (the last may still be crossing),
    // after the start frame in API mode.
    const std::size_t start = ap == 0 ? 0 : 6;
    ASSERT_GT(got.size(), start);
    for (std::size_t i = start; i < got.size(); ++i)
      ASSERT_EQ(got[i], packet[(i - start) % packet.size()]) << "AP " << ap << ", byte " << i;
  }
}

struct Transmission {
  const char* name;
  std::vector<std::string> writes; // each after a guard time of silence
  std::vector<std::string> packets;
};

class OverTheAir : public testing::TestWithParam<Transmission> {};

TEST_P(OverTheAir, GoesWhatTheHostSendsOutsideCommandMode) {
  Host host;
  std::vector<std::string> packets;
  for (const std::string& bytes : GetParam().writes) {
    host.wait(1100ms);
    host.send(bytes);
    host.wait(1100ms);
    for (const rfsim::Packet& packet : host.module.take_transmitted())
      packets.push_back(packet.bytes);
  }
  EXPECT_EQ(packets, GetParam().packets);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, OverTheAir,
    testing::Values(Transmission{"Data", {"hello"}, {"hello"}},
                    // A packet holds at most 100 bytes.
                    Transmission{
                        "Long",
                        {std::string(250, 'x')},
                        {std::string(100, 'x'), std::string(100, 'x'), std::string(50, 'x')}},
                    // A command sequence is not data, nor are the lines in command mode; the line
                    // feed after the CR of atcn comes after command mode has ended.
                    Transmission{"Commands", {"+++", "atid\r", "atcn\r\n"}, {"\n"}},
                    // A sequence that fails is data after all.
                    Transmission{"BrokenSequence", {"+++\r"}, {"+++\r"}},
                    Transmission{"TwoPluses", {"++"}, {"++"}}),
    test::ByName());

TEST(OverTheAir, APacketGoesAfterThreeCharacterTimesOfQuiet) {
  Host host;
  host.wait(10ms);
  const Time sent = host.now;
  host.send("hello");
  host.wait(3 * rfsim::byte_time(9600) - 1ns);
  EXPECT_TRUE(host.module.take_transmitted().empty());
  host.wait(1ns);
  const std::vector<rfsim::Packet> packets = host.module.take_transmitted();
  ASSERT_EQ(packets.size(), 1U);
  EXPECT_EQ(packets[0].at, sent + 3 * rfsim::byte_time(9600));
}

// A discovery's record of remote node `index`, as command mode shows it.
std::string record(int index) {
  const rfsim::RemoteNode node = rfsim::remote_node(index);
  return rfsim::record_lines(node);
}

TEST(NodeDiscovery, RemoteNodesHaveValuesDerivedFromTheirIndex) {
  EXPECT_EQ(record(1), "1\r13A200\r40B00001\r25\rNODE1\r\r");
  EXPECT_EQ(record(20), "14\r13A200\r40B00014\r38\rNODE20\r\r");
}

TEST(NodeDiscovery, EachNodeAnswersInTurnWithinNtThenOneCrEndsTheAnswer) {
  Settings settings = instant();
  settings.nodes = 3;
  Host host(settings);
  ASSERT_EQ(host.enter(), "OK\r");
  const Time asked = host.now;
  EXPECT_EQ(host.send("atnd\r"), "");
  const std::vector<test::Arrival> arrivals = host.follow(3s);
  ASSERT_EQ(arrivals.size(), 4U);
  // NT is 0x19: 2.5 s; each node answers at a random moment within it.
  const std::vector<std::chrono::milliseconds> times = times_after(asked, arrivals);
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
  EXPECT_LT(times[2], 2500ms);
  EXPECT_EQ(times[3], 2500ms);
  EXPECT_EQ(arrivals[0].bytes, record(1));
  EXPECT_EQ(arrivals[1].bytes, record(2));
  EXPECT_EQ(arrivals[2].bytes, record(3));
  EXPECT_EQ(arrivals[3].bytes, "\r");
}

struct Discovery {
  const char* name;
  int nodes;
  std::vector<std::string> lines_before; // each answered, not shown here
  std::string command;
  std::string answer;
  std::chrono::milliseconds ends;
};

class NodeDiscoveries : public testing::TestWithParam<Discovery> {};

TEST_P(NodeDiscoveries, AnswerAsTheNotesSay) {
  Settings settings = instant();
  settings.nodes = GetParam().nodes;
  Host host(settings);
  ASSERT_EQ(host.enter(), "OK\r");
  for (const std::string& line : GetParam().lines_before)
    ASSERT_EQ(host.send(line), "OK\r") << line;
  const Time asked = host.now;
  host.send(GetParam().command);
  const std::vector<test::Arrival> arrivals = host.follow(30s);
  std::string answer;
  for (const test::Arrival& arrival : arrivals)
    answer += arrival.bytes;
  EXPECT_EQ(answer, GetParam().answer);
  ASSERT_FALSE(arrivals.empty());
  EXPECT_EQ(arrivals.back().at - asked, GetParam().ends);
}

std::string records(int from, int to) {
  std::string text;
  for (int index = from; index <= to; ++index)
    text += record(index);
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NodeDiscoveries,
    testing::Values(Discovery{"NoNodes", 0, {}, "atnd\r", "\r", 2500ms},
                    Discovery{"ByName", 3, {}, "atnd NODE2\r", record(2) + "\r", 2500ms},
                    Discovery{"NoSuchName", 3, {}, "ATNDkitchen\r", "\r", 2500ms},
                    Discovery{"ShortNt", 1, {"atnt5\r"}, "atnd\r", record(1) + "\r", 500ms},
                    Discovery{"LongestNt", 1, {"atntFC\r"}, "atnd\r", record(1) + "\r", 25200ms},
                    Discovery{"Twenty", 20, {}, "atnd\r", records(1, 20) + "\r", 2500ms}),
    test::ByName());

TEST(NodeDiscovery, LinesThatComeMeanwhileAreAnsweredAfterTheClosingCr) {
  Settings settings = instant();
  settings.nodes = 1;
  Host host(settings);
  ASSERT_EQ(host.enter(), "OK\r");
  host.send("atnd\r");
  host.wait(100ms);
  host.send("atid\r");
  EXPECT_EQ(host.collect(3s), record(1) + "\r3332\r");
}

TEST(NodeDiscovery, CommandModeLastsCtAfterTheAnswerHasEnded) {
  Settings settings = instant();
  settings.ct = 20; // 2 s, shorter than the 2.5 s of the discovery
  Host host(settings);
  ASSERT_EQ(host.enter(), "OK\r");
  host.send("atnd\r");
  host.collect(2500ms + 1999ms);
  EXPECT_TRUE(host.module.in_command_mode());
  host.wait(1ms);
  EXPECT_FALSE(host.module.in_command_mode());
}

} // namespace
