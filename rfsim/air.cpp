#include "rfsim/air.h"

#include <algorithm>
#include <iterator>

namespace rfsim {

namespace {

using std::chrono::microseconds;
using std::chrono::nanoseconds;

// 250 kbit/s: 32 us a byte. A frame carries the PHY's 6 bytes (preamble, start, length), the
// MAC header with both 64-bit addresses and one PAN id (21) and its check sequence (2).
constexpr microseconds air_byte{32};
constexpr std::size_t frame_overhead = 6 + 21 + 2;
constexpr microseconds backoff_period{320}; // 20 symbols
constexpr microseconds clear_channel_check{128};
constexpr microseconds turnaround{192};
// An acknowledgement: 6 + 5 bytes, after a turnaround; a sender waits this long for one.
constexpr nanoseconds acknowledgement = turnaround + 11 * air_byte;
constexpr microseconds acknowledgement_wait{864};
constexpr int max_be = 5;
constexpr int max_busy_checks = 5; // a channel access failure after the fifth busy check

} // namespace

nanoseconds air_time(std::size_t payload) {
  return air_byte * static_cast<long long>(frame_overhead + payload);
}

nanoseconds air_lead(std::size_t payload) {
  return clear_channel_check + turnaround + air_time(payload);
}

Air::Air(std::uint64_t seed, int loss_percent) : random_(seed), loss_percent_(loss_percent) {}

bool Air::through() {
  if (loss_percent_ <= 0) return true;
  return std::uniform_int_distribution<int>(0, 99)(random_) >= loss_percent_;
}

nanoseconds Air::random_time(nanoseconds span) {
  if (span.count() <= 0) return nanoseconds::zero();
  return nanoseconds{std::uniform_int_distribution<long long>(0, span.count() - 1)(random_)};
}

bool Air::free(Time from, nanoseconds length) const {
  // Only the frame that starts last before the end can reach into the span: ends are in order.
  auto after = taken_.lower_bound(from + length);
  if (after == taken_.begin()) return true;
  return std::prev(after)->second <= from;
}

void Air::take(Time from, nanoseconds length) {
  taken_.emplace(from, from + length);
  busy_ += length;
}

void Air::forget_before(Time now) {
  while (!taken_.empty() && taken_.begin()->second < now)
    taken_.erase(taken_.begin());
}

nanoseconds Air::backoff(int be) {
  const long long slots = (1LL << be) - 1;
  return backoff_period * std::uniform_int_distribution<long long>(0, slots)(random_);
}

Air::Contention Air::contend(Time ready, int min_be) {
  const int be = std::clamp(min_be, 0, max_be);
  return {ready + backoff(be), be, be, 0, 0};
}

Air::Check Air::check(Contention& contention, std::size_t payload) {
  // A frame of this network on the air (or one that would overlap this one) holds the sender
  // back until the channel is clear: its nodes share it. After five busy checks the MAC
  // starts its backoffs over; only the noise of a noisy channel makes a frame fail, after the
  // fifth check in a row that it failed.
  const bool clear =
      free(contention.at, clear_channel_check + turnaround + air_time(payload) + acknowledgement);
  if (clear && through()) return Check::clear;
  if (clear && ++contention.noisy_checks == max_busy_checks) return Check::failed;
  const bool start_over = !clear && ++contention.busy_checks % max_busy_checks == 0;
  contention.be = start_over ? contention.min_be : std::min(contention.be + 1, max_be);
  contention.at += clear_channel_check + backoff(contention.be);
  return Check::busy;
}

Air::Sent Air::unicast(Time at, bool clear, std::size_t payload, bool heard, const Mac& mac,
                       int lost_acks) {
  const nanoseconds frame = air_time(payload);
  int noise = 0;
  int copies = 0;
  Time first_received{};
  for (int attempt = 1; attempt <= 1 + mac.retries; ++attempt) {
    if (attempt > 1) {
      // A retry checks the channel again after its own backoff.
      Contention again = contend(at, mac.min_be);
      Check result = check(again, payload);
      while (result == Check::busy)
        result = check(again, payload);
      at = again.at;
      clear = result == Check::clear;
    }
    if (!clear) {
      return {Outcome::channel_busy,
              at + clear_channel_check,
              at + clear_channel_check,
              attempt - 1,
              noise,
              copies,
              first_received};
    }
    const Time start = at + clear_channel_check + turnaround;
    ++frames_;
    access_ += clear_channel_check + turnaround;
    // The noise takes the frame or spares it; an acknowledgement that follows gets through,
    // unless the receiver's are being lost.
    const bool taken = heard && through();
    if (taken && copies++ == 0) first_received = start + frame;
    if (taken && lost_acks-- <= 0) {
      take(start, frame + acknowledgement);
      return {Outcome::delivered,
              start + frame + acknowledgement,
              start + frame,
              attempt,
              noise,
              copies,
              first_received};
    }
    if (heard && !taken) ++noise;
    take(start, taken ? frame + acknowledgement : frame);
    at = start + frame + acknowledgement_wait;
  }
  return {Outcome::not_acknowledged, at, at, 1 + mac.retries, noise, copies, first_received};
}

Time Air::broadcast(Time ready, std::size_t payload) {
  const nanoseconds frame = air_time(payload);
  Time at = ready;
  // A broadcast waits for a clear channel as long as it takes: nothing reports a failure.
  while (!free(at, clear_channel_check + turnaround + frame))
    at += backoff_period;
  const Time start = at + clear_channel_check + turnaround;
  ++frames_;
  access_ += clear_channel_check + turnaround;
  take(start, frame);
  return start + frame;
}

} // namespace rfsim
