#pragma once
// A host that drives the emulator's protocol logic on a simulated clock: bytes and times in,
// bytes out, no pseudo-terminal.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "rfsim/module.h"

namespace test {

using namespace std::chrono_literals;

/// A factory module that answers at once on an instant line, so that each exchange can be read
/// off in one step.
inline rfsim::Settings instant(rfsim::Settings settings = {}) {
  settings.answer_delay = 0ms;
  settings.wire_time = false;
  return settings;
}

/// Bytes that reached the host together, and when.
struct Arrival {
  rfsim::Time at;
  std::string bytes;
};

struct Host {
  explicit Host(const rfsim::Settings& settings = instant(), int line_rate = 9600)
      : module(settings), rate(line_rate) {
    module.start(now);
  }

  std::string send(std::string_view bytes) {
    module.receive(bytes, now, rate);
    return module.output(now);
  }
  std::string wait(std::chrono::nanoseconds time) {
    now += time;
    return module.output(now);
  }
  // "+++" with the guard time on both sides, as the tools send it.
  std::string enter() {
    wait(1100ms);
    send("+++");
    return wait(1100ms);
  }
  /// Follows the module event by event for `span`: what reached the host, and when.
  std::vector<Arrival> follow(std::chrono::nanoseconds span) {
    const rfsim::Time until = now + span;
    std::vector<Arrival> arrivals;
    for (;;) {
      const std::optional<rfsim::Time> next = module.next_event();
      if (!next || *next > until) break;
      now = std::max(now, *next);
      std::string bytes = module.output(now);
      if (!bytes.empty()) arrivals.push_back({now, std::move(bytes)});
    }
    now = until;
    return arrivals;
  }
  /// Sends `bytes`, then returns everything that reaches the host within `span`.
  std::string ask(std::string_view bytes, std::chrono::nanoseconds span) {
    std::string answer = send(bytes);
    answer += collect(span);
    return answer;
  }
  /// Everything that reaches the host within `span`.
  std::string collect(std::chrono::nanoseconds span) {
    std::string bytes;
    for (const Arrival& arrival : follow(span))
      bytes += arrival.bytes;
    return bytes;
  }

  rfsim::Module module;
  int rate;
  rfsim::Time now{};
};

} // namespace test
