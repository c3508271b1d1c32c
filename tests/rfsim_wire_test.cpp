// The emulator through its pseudo-terminal, as a serial program meets it: the line's own time,
// radio traffic, node discovery, API frames, and what it keeps in memory.

#include <gtest/gtest.h>

#include <thread>

#include "rfsim/frame.h"
#include "rfsim/nodes.h"
#include "support/emulator.h"
#include "support/host_line.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::Emulator;
using test::HostLine;

rfsim::Settings quick(rfsim::Settings settings = {}) {
  settings.gt_ms = 50; // the guard time is not what these tests are about
  return settings;
}

void enter(HostLine& line) {
  std::this_thread::sleep_for(100ms);
  line.write("+++");
  ASSERT_EQ(line.read_until("OK\r"), "OK\r");
}

TEST(RfsimWire, AnAnswerAt1200BitPerSecondTakesItsBytesTime) {
  rfsim::Settings settings = quick();
  settings.bd = 0;
  Emulator module(settings);
  HostLine line(module.port(), B1200);
  enter(line);
  const Clock::time_point sent = Clock::now();
  line.write("atsl\r");
  std::string answer;
  std::vector<Clock::time_point> arrivals;
  while (answer.size() < 9) {
    const std::string byte = line.read_bytes(1, 2s);
    if (byte.empty()) break;
    answer += byte;
    arrivals.push_back(line.last_arrival());
  }
  EXPECT_EQ(answer, "4086D1E5\r");
  ASSERT_EQ(arrivals.size(), 9U);
  // 5 bytes there, then answer byte i has crossed i + 1 byte times of 8.33 ms later: never
  // sooner, however loaded the machine (a late read only makes a byte look later).
  const auto byte = rfsim::byte_time(1200);
  for (std::size_t i = 0; i < arrivals.size(); ++i)
    EXPECT_GE(arrivals[i] - sent, byte * static_cast<long>(5 + i + 1)) << "byte " << i;
}

// Through a USB adapter's driver an answer comes whole, as a client that reads "OK\r" in one
// piece expects, and no sooner than the adapter's latency timer allows.
TEST(RfsimWire, BehindAnAdapterAnAnswerComesInOneReadAfterItsLatencyTimer) {
  rfsim::Settings settings = quick();
  settings.adapter_latency = 16ms;
  Emulator module(settings);
  HostLine line(module.port(), B9600);
  enter(line);
  const Clock::time_point sent = Clock::now();
  line.write("atsl\r");
  EXPECT_EQ(line.read_chunk(2000ms), "4086D1E5\r");
  // The line of 5 bytes, the answer's first byte, the timer: a late read only adds to it.
  EXPECT_GE(line.last_arrival() - sent, rfsim::byte_time(9600) * 6 + 16ms);
}

TEST(RfsimWire, RadioTrafficStopsInCommandModeAndAtcnRestartsIt) {
  rfsim::Settings settings = quick();
  settings.remote_data = "ping\r\n";
  settings.remote_every = 30ms;
  Emulator module(settings);
  HostLine line(module.port(), B9600);
  const std::string before = line.read_for(300ms);
  EXPECT_GE(before.size(), 2 * 6U) << "at least two pings in 300 ms";
  EXPECT_EQ(before.substr(0, 6), "ping\r\n");

  line.write("+++");
  std::string entry = line.read_until("OK\r");
  ASSERT_GE(entry.size(), 3U);
  entry.resize(entry.size() - 3);
  // The traffic ends with a whole ping: the OK waits for the line. The first read may have
  // stopped inside a ping, so the two reads together hold whole ones.
  EXPECT_EQ((before.size() + entry.size()) % 6, 0U) << before << entry;
  EXPECT_EQ(line.read_for(300ms), "") << "no traffic in command mode";

  line.write("atcn\r");
  EXPECT_EQ(line.read_until("OK\r"), "OK\r");
  const std::string after = line.read_until("ping\r\n", 2s);
  EXPECT_EQ(after, "ping\r\n");
}

TEST(RfsimWire, WhatTheHostSendsOutsideCommandModeGoesOverTheAir) {
  Emulator module(quick());
  HostLine line(module.port(), B9600);
  line.write("hello");
  const Clock::time_point until = Clock::now() + 5s;
  while (module->transmitted().empty() && Clock::now() < until)
    std::this_thread::sleep_for(10ms);
  const std::vector<rfsim::Packet> packets = module->transmitted();
  ASSERT_EQ(packets.size(), 1U);
  EXPECT_EQ(packets[0].bytes, "hello");
}

TEST(RfsimWire, NodeDiscoveryAnswersWithARecordPerNodeAndACrWithinNt) {
  rfsim::Settings settings = quick();
  settings.nodes = 3;
  Emulator module(settings);
  HostLine line(module.port(), B9600);
  enter(line);
  line.write("atnt5\r");
  ASSERT_EQ(line.read_until("\r"), "OK\r");
  const Clock::time_point asked = Clock::now();
  line.write("atnd\r");
  const std::string answer = line.read_until("\r\r\r");
  std::string expected;
  for (int index = 1; index <= 3; ++index)
    expected += rfsim::record_lines(rfsim::remote_node(index));
  EXPECT_EQ(answer, expected + "\r");
  EXPECT_GE(line.last_arrival() - asked, 500ms) << "NT is 0.5 s";
}

std::vector<std::string> frames_in(std::string_view stream) {
  rfsim::api::FrameReader reader;
  std::vector<std::string> frames;
  for (const char byte : stream) {
    if (std::optional<std::string> frame = reader.take(byte, true)) frames.push_back(*frame);
  }
  return frames;
}

TEST(RfsimWire, InApiMode2AnswersFramesDropsBadOnesAndStillTakesPlusPlusPlus) {
  Emulator module(quick([] {
    rfsim::Settings settings;
    settings.ap = 2;
    return settings;
  }()));
  HostLine line(module.port(), B9600);
  // A host that opens the port before the module's loop has looked sees its modem status.
  const std::string start = line.read_for(100ms);
  EXPECT_TRUE(start.empty() || start == rfsim::api::frame(std::string("\x8A\x00", 2), true));
  const std::string request("\x08\x11HV", 4); // frame id 0x11 needs an escape
  std::string bad = rfsim::api::frame(request, true);
  bad.back() = static_cast<char>(bad.back() ^ 0x01);
  line.write(bad);
  EXPECT_EQ(line.read_for(300ms), "") << "a bad checksum is dropped";

  line.write(rfsim::api::frame(request, true));
  const std::string expected("\x88\x11HV\x00\x17\x44", 7);
  const std::string frame = rfsim::api::frame(expected, true);
  const std::string answer = line.read_until(frame.substr(frame.size() - 1));
  EXPECT_EQ(frames_in(answer), std::vector<std::string>{expected});

  enter(line);
  line.write("atap\r");
  EXPECT_EQ(line.read_until("\r"), "2\r");
}

TEST(RfsimWire, InApiModeTheModuleSaysSoWhenItStarts) {
  rfsim::Settings settings;
  settings.ap = 1;
  rfsim::PtyModule module(settings);
  std::string error;
  ASSERT_TRUE(module.open(error)) << error;
  // The host is there first, as when a module is powered up on an adapter that is open.
  HostLine line(module.port(), B9600);
  std::thread playing([&module] { module.run(); });
  const std::string expected = rfsim::api::frame(std::string("\x8A\x00", 2), false);
  EXPECT_EQ(line.read_until(expected.substr(expected.size() - 1)), expected);
  module.stop();
  playing.join();
}

TEST(RfsimWire, KeepsOnlyTheLatestChunksInMemory) {
  rfsim::Settings settings;
  settings.wire_time = false; // as fast as the pseudo-terminal goes
  settings.record_limit = 64 * 1024;
  Emulator module(settings);
  HostLine line(module.port(), B9600);
  std::string data;
  for (int i = 0; data.size() < 4U * 1024 * 1024; ++i)
    data += "chunk " + std::to_string(i) + "\n";
  line.write(data);
  module->settle(10000ms);
  std::string kept;
  for (const rfsim::Chunk& chunk : module->received())
    kept += chunk.bytes;
  EXPECT_LE(kept.size(), settings.record_limit);
  EXPECT_GT(kept.size(), settings.record_limit / 2);
  EXPECT_EQ(kept, data.substr(data.size() - kept.size())) << "the latest bytes, in order";
  EXPECT_EQ(module->dropped() + kept.size(), data.size());
  std::size_t aired = 0;
  for (const rfsim::Packet& packet : module->transmitted())
    aired += packet.bytes.size();
  EXPECT_LE(aired, settings.record_limit);
}

} // namespace

namespace {

TEST(RfsimWire, ANodeAnswersARemoteCommandAndATxRequestThroughThePort) {
  rfsim::Settings settings;
  settings.ap = 2;
  settings.nodes = 2;
  Emulator module(settings);
  HostLine line(module.port(), B9600);
  const Clock::time_point asked = Clock::now();
  // Node 2's NI, by its 16-bit address; frame id 0x11 needs an escape.
  line.write(rfsim::api::frame(
      std::string("\x17\x11\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00\x02\x02NI", 15), true));
  const std::string expected("\x97\x11\x00\x13\xA2\x00\x40\xB0\x00\x02\x00\x02NI\x00NODE2", 20);
  const std::string answer = line.read_until(rfsim::api::frame(expected, true));
  ASSERT_FALSE(frames_in(answer).empty()) << "no answer";
  EXPECT_EQ(frames_in(answer).back(), expected);
  EXPECT_GE(line.last_arrival() - asked, 30ms) << "the radio delay";

  line.write(rfsim::api::frame(std::string("\x01\x05\x00\x02\x00hello", 10), true));
  const std::string status("\x89\x05\x00", 3);
  EXPECT_EQ(frames_in(line.read_until(rfsim::api::frame(status, true))),
            std::vector<std::string>{status});
  const std::vector<rfsim::Packet> sent = module->transmitted();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().bytes, "hello");
  EXPECT_EQ(sent.back().to, "node 2");
}

} // namespace
