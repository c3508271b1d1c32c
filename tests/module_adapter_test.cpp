// A USB serial adapter between the module and the host, on a simulated clock: received bytes
// wait for the adapter's latency timer after the first of them, or until 62 wait, then reach
// the host together.

#include <gtest/gtest.h>

#include <vector>

#include "rfsim/adapter.h"
#include "rfsim/module.h"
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
// last byte has crossed, or whatever has crossed when the timer runs out after its first.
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
      EXPECT_EQ(arrival.at, from + byte * (crossed + 1) + GetParam().latency)
          << "after " << crossed;
      // Every byte that had crossed by then went along.
      EXPECT_TRUE(crossed + count == 100 || from + byte * (crossed + count + 1) > arrival.at)
          << "after " << crossed;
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

TEST(AdapterDelivery, NoneIsTheBareLineByteByByte) {
  Settings settings;
  settings.answer_delay = 0ms;
  Host host(settings);
  ASSERT_EQ(host.enter(), "OK\r");
  host.send("atsl\r");
  EXPECT_EQ(host.follow(1s).size(), 9U);
}

} // namespace
