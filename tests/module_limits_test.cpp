// The module's limits on a simulated clock: its serial receive buffer and CTS, the shared radio
// channel with its backoffs, checks and retries, a noisy channel, the payload limit, the buffer
// toward the host, discovery answers at random moments within NT, and what a run used.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rfsim/air.h"
#include "rfsim/module.h"
#include "rfsim/nodes.h"
#include "support/module_frames.h"
#include "support/module_host.h"
#include "support/remote_frames.h"

namespace {

using namespace std::chrono_literals;
using rfsim::Settings;
using rfsim::Time;
using test::api;
using test::at;
using test::bytes;
using test::frames_in;
using test::Host;
using test::node;
using test::remote;
using test::remote_response;

// A module in API mode 1 on a real line at `bd`, among `nodes` nodes, its start frame read.
Host on_the_air(int nodes, Settings settings = api(1), int bd = 7) {
  settings.nodes = nodes;
  settings.bd = bd;
  settings.wire_time = true;
  Host host(settings, rfsim::rate_of_bd(static_cast<std::uint32_t>(bd)));
  host.follow(100ms);
  return host;
}

// Sends every frame at once and returns the frames that came back within `span`.
std::vector<std::string> burst(Host& host, const std::vector<std::string>& requests,
                               std::chrono::nanoseconds span = 1s) {
  std::string stream;
  for (const std::string& request : requests)
    stream += rfsim::api::frame(request, false);
  return frames_in(host.ask(stream, span), false);
}

std::vector<std::string> texts(const std::vector<rfsim::Note>& notes) {
  std::vector<std::string> all;
  for (const rfsim::Note& note : notes)
    all.push_back(note.text);
  return all;
}

std::size_t count_with(const std::vector<std::string>& lines, const std::string& piece) {
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
    return line.find(piece) != std::string::npos;
  }));
}

std::vector<std::string> reads_of_nodes(int from, int to) {
  std::vector<std::string> requests;
  for (int index = from; index <= to; ++index)
    requests.push_back(remote(node(index), "SL", index));
  return requests;
}

TEST(ReceiveBuffer, AHostThatWritesPastItLosesBytesAndTheLogSaysSo) {
  Host host = on_the_air(20);
  // Four requests of 19 bytes for each of twenty nodes at once: 1,520 bytes, where the module
  // holds 202 and the radio takes one every 2 ms, while the line brings one every 1.65 ms.
  std::vector<std::string> requests;
  for (int round = 1; round <= 4; ++round) {
    for (const std::string& request : reads_of_nodes(1, 20))
      requests.push_back(request);
  }
  const std::vector<std::string> answers = burst(host, requests);
  EXPECT_LT(answers.size(), 80U);
  const std::vector<std::string> notes = texts(host.module.take_notes());
  EXPECT_GE(count_with(notes, "CTS off: the receive buffer holds 185 of 202 bytes"), 1U)
      << testing::PrintToString(notes);
  EXPECT_GE(count_with(notes, "dropped by the full receive buffer ("), 1U);
  EXPECT_GT(host.module.usage().losses, 0U);
}

TEST(ReceiveBuffer, AWindowWithinItLosesNothing) {
  Host host = on_the_air(20);
  // Eight requests (152 bytes) at a time, the next eight once they are answered.
  std::vector<std::string> answers;
  for (int first = 1; first <= 17; first += 8) {
    for (std::string& answer : burst(host, reads_of_nodes(first, std::min(first + 7, 20))))
      answers.push_back(std::move(answer));
  }
  EXPECT_EQ(answers.size(), 20U);
  EXPECT_EQ(texts(host.module.take_notes()), std::vector<std::string>{});
  EXPECT_EQ(host.module.usage().losses, 0U);
}

TEST(ReceiveBuffer, NoLimitIsASetting) {
  Settings settings = api(1);
  settings.receive_buffer = 0;
  Host host = on_the_air(20, settings);
  EXPECT_EQ(burst(host, reads_of_nodes(1, 20), 2s).size(), 20U);
  EXPECT_EQ(host.module.usage().losses, 0U);
}

TEST(Radio, OneReadCostsTwoFramesAndTheirAcknowledgementsOnTheAir) {
  Host host = on_the_air(2);
  const rfsim::Usage before = host.module.usage();
  ASSERT_EQ(burst(host, {remote(node(2), "SL")}),
            std::vector<std::string>{
                remote_response(test::from(2), "SL", 1, 0, bytes({0x40, 0xB0, 0, 2}))});
  const rfsim::Usage used = host.module.usage();
  EXPECT_EQ(used.air_frames - before.air_frames, 2U);
  // The request: 3 bytes, the letters; the answer: 3, the letters, status and SL.
  const auto acknowledgement = 192us + 11 * 32us;
  EXPECT_EQ(used.air_time - before.air_time,
            rfsim::air_time(5) + rfsim::air_time(10) + 2 * acknowledgement);
  // The line's share: both frames' bytes, 10 bit times each.
  EXPECT_EQ(used.host_bytes - before.host_bytes, 19U);
  EXPECT_EQ(used.host_time - before.host_time, 19 * rfsim::byte_time(115200));
  EXPECT_EQ(used.module_bytes - before.module_bytes, 23U);
}

// A hundred reads at once (no buffer limit): the local radio's requests and the nodes'
// answers contend for the channel. A check that finds nothing on the air takes the channel,
// whoever comes later, so the channel carries one frame after another while any wait.
TEST(Radio, ABusyChannelCarriesFramesBackToBack) {
  Settings settings = api(1);
  settings.receive_buffer = 0;
  Host host = on_the_air(20, settings);
  std::vector<std::string> requests;
  for (int round = 1; round <= 5; ++round) {
    for (const std::string& request : reads_of_nodes(1, 20))
      requests.push_back(request);
  }
  std::string stream;
  for (const std::string& request : requests)
    stream += rfsim::api::frame(request, false);
  const rfsim::Usage before = host.module.usage();
  const Time sent = host.now;
  host.send(stream);
  const std::vector<test::Arrival> arrivals = host.follow(2s);
  std::string answers;
  for (const test::Arrival& arrival : arrivals)
    answers += arrival.bytes;
  ASSERT_EQ(frames_in(answers, false).size(), 100U);
  const auto busy = host.module.usage().air_time - before.air_time;
  const auto took = arrivals.back().at - sent;
  EXPECT_GE(busy * 10, took * 8) << "busy " << busy.count() << " ns of " << took.count();
}

TEST(Radio, ANodeOutOfRangeCostsFourTriesThenNoAcknowledgement) {
  Settings settings = api(1);
  settings.unreachable = {2};
  Host host = on_the_air(2, settings);
  const std::size_t frames = host.module.usage().air_frames;
  const Time sent = host.now;
  host.send(rfsim::api::frame(remote(node(2), "SL"), false));
  const std::vector<test::Arrival> arrivals = host.follow(300ms);
  std::string stream;
  for (const test::Arrival& arrival : arrivals)
    stream += arrival.bytes;
  EXPECT_EQ(frames_in(stream, false),
            std::vector<std::string>{remote_response(node(2), "SL", 1, 4)});
  ASSERT_FALSE(arrivals.empty());
  EXPECT_GE(arrivals.back().at - sent, 100ms);
  EXPECT_EQ(host.module.usage().air_frames - frames, 4U);
  EXPECT_EQ(
      texts(host.module.take_notes()),
      std::vector<std::string>{
          "lost on the air: no acknowledgement from node 2 after 4 tries (transmit status 1)"});
}

TEST(Radio, MoreRetriesWithRr) {
  Settings settings = api(1);
  settings.unreachable = {1};
  Host host = on_the_air(1, settings);
  burst(host, {at("RR", 1, bytes({2}))}, 10ms);
  const std::size_t frames = host.module.usage().air_frames;
  burst(host, {remote(node(1), "SL", 2)}, 300ms);
  EXPECT_EQ(host.module.usage().air_frames - frames, 6U);
}

TEST(Radio, AChannelThatStaysNoisyFailsTheClearChannelCheck) {
  Settings settings = api(1);
  settings.radio_loss_percent = 100;
  Host host = on_the_air(1, settings);
  const std::string tx = bytes({0x01, 4, 0x00, 0x01, 0x00}) + "hello";
  EXPECT_EQ(burst(host, {tx}), std::vector<std::string>{bytes({0x89, 4, 2})});
  EXPECT_EQ(burst(host, {remote(node(1), "SL", 5)}),
            std::vector<std::string>{remote_response(node(1), "SL", 5, 4)});
  const std::vector<std::string> notes = texts(host.module.take_notes());
  EXPECT_EQ(count_with(notes, "the channel stayed busy, the frame to node 1 was not sent "
                              "(transmit status 2)"),
            2U)
      << testing::PrintToString(notes);
}

// A hundred reads of one node through a channel that loses half of all frames: retries save
// most; the seed makes the run repeatable, another seed another run.
std::vector<std::string> noisy_reads(std::uint64_t seed, std::vector<std::string>& notes) {
  Settings settings = api(1);
  settings.radio_loss_percent = 50;
  settings.seed = seed;
  Host host = on_the_air(1, settings);
  std::vector<std::string> statuses;
  for (int read = 0; read < 100; ++read) {
    for (const std::string& answer : burst(host, {remote(node(1), "SL", 1)}, 300ms))
      statuses.push_back(answer.substr(0, 15).substr(14));
  }
  notes = texts(host.module.take_notes());
  return statuses;
}

TEST(Radio, ANoisyChannelIsRetriedAndEachLossSaidAndTheSeedRepeatsIt) {
  std::vector<std::string> notes;
  const std::vector<std::string> statuses = noisy_reads(7, notes);
  // A request lost four times is answered with status 4; an answer lost four times never
  // comes. The log says each.
  const auto failed =
      static_cast<std::size_t>(std::count(statuses.begin(), statuses.end(), "\x04"));
  const std::size_t unanswered = 100 - statuses.size();
  EXPECT_GT(failed, 0U);
  EXPECT_GT(unanswered, 0U);
  EXPECT_LT(failed + unanswered, 30U);
  EXPECT_GT(count_with(notes, "retried: noise took "), 10U);
  // The noise takes frames, and fails clear-channel checks, five in a row now and then.
  EXPECT_EQ(count_with(notes, "lost on the air: no acknowledgement from node 1 after 4 tries, 4 "
                              "taken by noise (transmit status 1)") +
                count_with(notes, "lost on the air: the channel stayed busy, the frame to node 1 "
                                  "was not sent (transmit status 2)"),
            failed)
      << testing::PrintToString(notes);
  EXPECT_EQ(count_with(notes, "lost on the air: the answer of node 1, "), unanswered);
  std::vector<std::string> again;
  EXPECT_EQ(noisy_reads(7, again), statuses);
  EXPECT_EQ(again, notes);
  EXPECT_NE(noisy_reads(8, again), statuses);
}

TEST(Radio, APayloadOverAHundredBytesIsNotSent) {
  Host host = on_the_air(1);
  const std::string head = bytes({0x01, 6, 0x00, 0x01, 0x00});
  EXPECT_EQ(burst(host, {head + std::string(100, 'x')}),
            std::vector<std::string>{bytes({0x89, 6, 0})});
  EXPECT_EQ(burst(host, {head + std::string(101, 'x')}),
            std::vector<std::string>{bytes({0x89, 6, 3})});
  EXPECT_EQ(texts(host.module.take_notes()),
            std::vector<std::string>{"lost: not sent, a payload of 101 bytes (at most 100)"});
}

TEST(TowardTheHost, AnswersFasterThanTheLineTakesThemAreLostWhole) {
  // Twenty nodes answer a broadcast within milliseconds; at 1200 bit/s an answer takes 0.2 s.
  Host host = on_the_air(20, api(1), 0);
  const std::vector<std::string> answers = burst(host, {remote({0xFFFF, 0xFFFE}, "MY")}, 10s);
  const std::vector<rfsim::Packet> lost = host.module.take_lost();
  EXPECT_FALSE(lost.empty());
  EXPECT_EQ(answers.size() + lost.size(), 20U);
  for (const rfsim::Packet& packet : lost)
    EXPECT_EQ(frames_in(packet.bytes, false).size(), 1U) << "a whole frame";
}

// A host (rfsim's pseudo-terminal on a loaded machine) that comes for the bytes late: what the
// line carried meanwhile has left the buffer toward the host, and ten answers of 23 bytes, more
// than the buffer holds but each gone before the next, are all there.
TEST(TowardTheHost, WhatTheLineCarriedBeforeAHostThatReadsLateLeftTheBuffer) {
  Host host = on_the_air(20);
  std::string stream;
  for (const std::string& request : reads_of_nodes(1, 10))
    stream += rfsim::api::frame(request, false);
  host.send(stream);
  const std::string answers = host.wait(1s);
  EXPECT_EQ(frames_in(answers, false).size(), 10U);
  EXPECT_TRUE(host.module.take_lost().empty());
  EXPECT_EQ(host.module.usage().losses, 0U);
}

// The times of the records of a discovery of `nodes` nodes, after it was asked.
std::vector<std::chrono::nanoseconds> record_times(std::uint64_t seed, int nodes = 20) {
  Settings settings = api(1);
  settings.seed = seed;
  Host host = on_the_air(nodes, settings);
  const Time asked = host.now;
  host.send(rfsim::api::frame(at("ND"), false));
  std::vector<std::chrono::nanoseconds> times;
  rfsim::api::FrameReader reader;
  for (const test::Arrival& arrival : host.follow(3s)) {
    for (const char byte : arrival.bytes) {
      const std::optional<std::string> frame = reader.take(byte, false);
      if (frame && frame->size() > 5) times.push_back(arrival.at - asked);
    }
  }
  return times;
}

TEST(Discovery, EachNodeAnswersAtARandomMomentWithinNtThatTheSeedRepeats) {
  const std::vector<std::chrono::nanoseconds> times = record_times(1);
  ASSERT_EQ(times.size(), 20U);
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
  EXPECT_LT(times.back(), 2500ms);
  EXPECT_EQ(record_times(1), times);
  EXPECT_NE(record_times(2), times);
}

TEST(Discovery, ANoisyChannelLosesSomeNodesAndASecondDiscoveryFindsMost) {
  Settings settings = api(1);
  settings.radio_loss_percent = 30;
  Host host = on_the_air(50, settings);
  std::vector<std::string> found_by_any;
  std::size_t first = 0;
  for (int round = 0; round < 2; ++round) {
    const std::vector<std::string> frames = burst(host, {at("ND", 9)}, 3s);
    for (const std::string& frame : frames) {
      if (frame.size() > 16) found_by_any.push_back(frame.substr(16, frame.size() - 17));
    }
    if (round == 0) first = found_by_any.size();
  }
  std::sort(found_by_any.begin(), found_by_any.end());
  found_by_any.erase(std::unique(found_by_any.begin(), found_by_any.end()), found_by_any.end());
  EXPECT_LT(first, 45U);
  EXPECT_GT(found_by_any.size(), first);
  const std::vector<std::string> notes = texts(host.module.take_notes());
  EXPECT_GE(count_with(notes, "did not hear the discovery"), 50 - first);
}

TEST(Defaults, AFewNodesAndAHostThatWaitsForEachAnswerLoseNothing) {
  Host host = on_the_air(3, api(1), 3);
  std::size_t answers = 0;
  for (int read = 0; read < 9; ++read) {
    for (int index = 1; index <= 3; ++index)
      answers += burst(host, {remote(node(index), "NI", index)}, 200ms).size();
  }
  EXPECT_EQ(answers, 27U);
  EXPECT_EQ(texts(host.module.take_notes()), std::vector<std::string>{});
  EXPECT_EQ(host.module.usage().losses, 0U);
  EXPECT_TRUE(host.module.take_lost().empty());
}

} // namespace
