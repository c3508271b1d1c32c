#pragma once
// The USB serial adapter between the module and the host, as an FTDI chip and its driver hand
// received bytes on: they wait until the adapter's latency timer runs out after the first of
// them, or until a USB packet's 62 bytes of data are waiting, then go to the host together. A
// byte still crossing when the timer runs out goes along once it has crossed: it has waited its
// time, and a driver hands on what has.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "rfsim/wire.h"

namespace rfsim {

class Adapter {
public:
  /// Bytes a USB packet carries, besides its two status bytes.
  static constexpr std::size_t packet_bytes = 62;

  /// Zero: no adapter, each byte reaches the host as it crosses the line.
  explicit Adapter(std::chrono::milliseconds latency) : latency_(latency) {}

  /// Takes what has crossed `line` by `now` and returns what reaches the host by then.
  std::string deliver(Wire& line, Time now);
  /// When bytes that wait are next handed on, if no more cross before; nullopt when none wait.
  std::optional<Time> next_release() const { return release_; }

private:
  std::chrono::milliseconds latency_;
  std::string waiting_;
  std::optional<Time> release_; // when what waits is handed on, unless 62 wait before
};

} // namespace rfsim
