// A USB serial adapter between the module and the host, on a simulated clock: received bytes
// wait for the adapter's latency timer after the first of them, or until 62 wait, then reach
// the host together; a byte still crossing when the timer runs out goes along once whole.

#include <gtest/gtest.h>

#include <vector>

#include "rfsim/adapter.h"
#include "rfsim/module.h"
#include "support/module_frames.h"
#include "support/module_host.h"
#include "support/param_name.h"

namespace {

using namespace std::chrono_literals;
using rfsim::Settings;
using rfsim::Time;
using test::Host;

struct Delivery {
  const char* name;
  int bd;
  int rate;
  std::chrono::milliseconds latency;
};

class AdapterDelivery : public testing::TestWithParam<Delivery> {};

// A remote radio's 100 bytes cross the line back to back from 5 s on: byte k (from 1) has
// crossed k byte times later. Each handing-on is either a full USB packet, the moment its
// last byte has crossed, or whatever has crossed when the timer runs out after its first,
// with the byte then crossing (it began before the timer ran out) once it has crossed.
TEST_P(AdapterDelivery, HandsOnFullPacketsOrWhatTheTimerFound) {
  Settings settings;
  settings.bd = GetParam().bd;
  settings.remote_data = std::string(100, 'x');
  settings.remote_every = 5s;
  settings.adapter_latency = GetParam().latency;
  Host host(settings, GetParam().rate);
  const auto byte = rfsim::byte_time(GetParam().rate);
  const Time from = Time{} + 5s;
  const std::vector<test::Arrival> arrivals = host.follow(6500ms);
  ASSERT_FALSE(arrivals.empty());
  long crossed = 0; // bytes handed on before this arrival
  for (const test::Arrival& arrival : arrivals) {
    const auto count = static_cast<long>(arrival.bytes.size());
    if (arrival.bytes.size() == rfsim::Adapter::packet_bytes) {
      EXPECT_EQ(arrival.at, from + byte * (crossed + count)) << "after " << crossed;
    } else {
      EXPECT_LT(arrival.bytes.size(), rfsim::Adapter::packet_bytes);
      const Time timer = from + byte * (crossed + 1) + GetParam().latency;
      // The last byte handed on is the one that was crossing when the timer ran out (or the
      // last of all).
      const Time last = from + byte * (crossed + count);
      EXPECT_TRUE(crossed + count == 100 || (last >= timer && last - byte < timer))
          << "after " << crossed;
      EXPECT_EQ(arrival.at, std::max(timer, last)) << "after " << crossed;
    }
    crossed += count;
  }
  EXPECT_EQ(crossed, 100);
}

INSTANTIATE_TEST_SUITE_P(Latencies, AdapterDelivery,
                         testing::Values(Delivery{"At115200Timer16", 7, 115200, 16ms},
                                         Delivery{"At115200Timer1", 7, 115200, 1ms},
                                         Delivery{"At9600Timer16", 3, 9600, 16ms},
                                         Delivery{"At9600Timer1", 3, 9600, 1ms},
                                         Delivery{"At1200Timer16", 0, 1200, 16ms}),
                         test::ByName());

TEST(AdapterDelivery, AnAnswerReachesTheHostWholeOneTimerAfterItsFirstByte) {
  Settings settings;
  settings.answer_delay = 0ms;
  settings.adapter_latency = 16ms;
  Host host(settings);
  ASSERT_EQ(host.enter(), "OK\r");
  const auto byte = rfsim::byte_time(9600);
  const Time sent = host.now;
  host.send("atsl\r");
  const std::vector<test::Arrival> arrivals = host.follow(1s);
  ASSERT_EQ(arrivals.size(), 1U);
  EXPECT_EQ(arrivals[0].bytes, "4086D1E5\r");
  // The line of 5 bytes is in; the answer's first byte crosses in one more.
  EXPECT_EQ(arrivals[0].at, sent + 6 * byte + 16ms);
}

// A 13-byte answer at 115200 bit/s takes longer than a 1 ms timer: it still reaches the host
// whole once its last byte has crossed, not one more timer later.
TEST(AdapterDelivery, AnAnswerLongerThanTheTimerWaitsNoSecondTimer) {
  Settings settings = test::api(1);
  settings.wire_time = true;
  settings.bd = 7;
  settings.adapter_latency = 1ms;
  Host host(settings, 115200);
  host.follow(10ms);
  const auto byte = rfsim::byte_time(115200);
  const Time sent = host.now;
  const std::string request = rfsim::api::frame(test::at("SL"), false);
  host.send(request);
  const std::vector<test::Arrival> arrivals = host.follow(20ms);
  ASSERT_EQ(arrivals.size(), 1U);
  EXPECT_EQ(arrivals[0].bytes.size(), 13U);
  const auto bytes = static_cast<long>(request.size() + arrivals[0].bytes.size());
  EXPECT_EQ(arrivals[0].at, sent + byte * bytes);
}

TEST(AdapterDelivery, NoneIsTheBareLineByteByByte) {
  Settings settings;
  settings.answer_delay = 0ms;
  Host host(settings);
  ASSERT_EQ(host.enter(), "OK\r");
  host.send("atsl\r");
  EXPECT_EQ(host.follow(1s).size(), 9U);
}

} // namespace
