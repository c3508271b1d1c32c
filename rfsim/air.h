#pragma once
// The radio channel that the local module and its nodes share: 250 kbit/s, one frame on the air
// at a time. Each unicast frame waits a random backoff and checks the channel (CSMA-CA); while
// a frame of the network is on the air it backs off again. A noisy channel makes a check fail
// at a given rate (five in a row: a channel access failure) and loses frames at that rate, each
// try on its own; a frame not acknowledged is sent again, up to three retries (plus RR). The
// figures are the 802.15.4 standard's and the module maker's manual's. Times in, outcomes out; the
// draws come from a seeded generator, so that a run is repeatable.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>

#include "rfsim/wire.h"

namespace rfsim {

/// Most payload bytes a frame carries.
inline constexpr std::size_t air_payload_limit = 100;

/// How long `payload` bytes take on the air, with the radio's and the MAC's own bytes.
std::chrono::nanoseconds air_time(std::size_t payload);
/// From a frame's first clear-channel check to its last byte on an idle channel.
std::chrono::nanoseconds air_lead(std::size_t payload);

class Air {
public:
  Air(std::uint64_t seed, int loss_percent);

  /// How a sender's MAC tries: the backoff exponent it starts with (RN), and its retries.
  struct Mac {
    int min_be;
    int retries;
  };
  enum class Outcome { delivered, not_acknowledged, channel_busy };
  struct Sent {
    Outcome outcome;
    Time done;     ///< when the sender is through with it: acknowledged, or given up
    Time received; ///< delivered: when its last byte reached the receiver
    int tries;     ///< transmissions made
    int noise;     ///< of which the noise lost
    int copies;    ///< times the receiver took it: more than once when an acknowledgement was lost
    Time first_received; ///< when the receiver first took it, if it did
  };
  /// A sender's way to the channel: when it next checks it, its backoff exponent, where that
  /// starts, and the checks so far that found the channel busy or that the noise failed.
  struct Contention {
    Time at;
    int be;
    int min_be;
    int busy_checks;
    int noisy_checks;
  };
  /// The first check of a frame that is ready at `ready`: after a random backoff.
  Contention contend(Time ready, int min_be);
  enum class Check { clear, busy, failed };
  /// One clear-channel check at `contention.at` for a frame of `payload` bytes. Clear: the
  /// channel is the sender's; busy: `contention` moves on to the next check; failed: the
  /// noise failed the fifth check in a row. The channel's senders check it in the order of
  /// their checks' times, so that a check that finds nothing on the air takes the channel.
  Check check(Contention& contention, std::size_t payload);
  /// Sends a unicast frame of `payload` bytes whose first try checked the channel at `at`
  /// and found it clear (or, `clear` false, failed), as a sender's radio does: the frame and,
  /// when `heard` and the noise spares it, its acknowledgement; for each retry the backoffs and
  /// checks again. The retries are 3 plus the sender's RR. The receiver's first `lost_acks`
  /// acknowledgements are lost: it has the frame, and the sender tries again all the same.
  Sent unicast(Time at, bool clear, std::size_t payload, bool heard, const Mac& mac,
               int lost_acks = 0);
  /// A broadcast: one transmission, no acknowledgement. Returns when it has been sent.
  Time broadcast(Time ready, std::size_t payload);
  /// Whether the noise spares one frame.
  bool through();
  /// A random time in [0, span).
  std::chrono::nanoseconds random_time(std::chrono::nanoseconds span);
  /// Forgets the channel before `now`: nothing will ask about it again.
  void forget_before(Time now);

  /// The channel's busy time so far, and the frames sent (acknowledgements not counted).
  std::chrono::nanoseconds busy() const { return busy_; }
  /// The busy time and, before each frame, its clear-channel check and turnaround: time in
  /// which the channel can carry no other frame.
  std::chrono::nanoseconds channel_time() const { return busy_ + access_; }
  std::size_t frames() const { return frames_; }

private:
  std::chrono::nanoseconds backoff(int be);
  bool free(Time from, std::chrono::nanoseconds length) const;
  void take(Time from, std::chrono::nanoseconds length);

  std::mt19937_64 random_;
  int loss_percent_;
  std::map<Time, Time> taken_; // start to end, none overlapping
  std::chrono::nanoseconds busy_{0};
  std::chrono::nanoseconds access_{0};
  std::size_t frames_ = 0;
};

} // namespace rfsim
