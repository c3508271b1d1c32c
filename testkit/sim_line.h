#pragma once
// A whole run in the test's own process, on a simulated clock: the run's line is rfsim's
// module state machine in memory, and time passes only while the run waits, straight to the
// next thing that happens. A run of seconds takes microseconds, and the same run every time.
// rfsim stays the oracle: nothing of the tools' protocol code is used on its side.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "line/serial_link.h"
#include "rfsim/module.h"
#include "rfsim/pty_module.h"
#include "run/clock.h"
#include "run/line.h"

namespace test {

/// Time that moves only when told.
class SimClock final : public Clock {
public:
  explicit SimClock(Time start) : now_(start) {}
  Time now() const override { return now_; }
  void advance_to(Time when) { now_ = std::max(now_, when); }

private:
  Time now_;
};

/// The module on an in-memory line, as the host's serial port shows it: CR in as LF unless
/// the line is binary, each byte at the host's speed.
class SimLine final : public Line {
public:
  /// A line to `module`, which is powered up already (Module::start()).
  SimLine(rfsim::Module& module, SimClock& clock, SerialLink& link);

  Ready wait(const Watch& watch) override;
  Transfer read(std::span<char> buffer) override;
  Transfer write(std::string_view bytes) override;
  void flush_input() override { input_.clear(); }
  void drop_output() override {}
  bool set_speed(speed_t speed, std::string& reason) override;

  /// Calls `action` once the run's clock reaches `when` (a signal, say).
  void at(Time when, std::function<void()> action);
  /// Hangs the line up at `when`, as an adapter that is pulled out.
  void hang_up_at(Time when);
  /// Brings nothing from the module for `span` from `from`, as an emulator that a loaded
  /// machine did not schedule meanwhile; what it sent then comes at the end, at once.
  void stall(Time from, std::chrono::milliseconds span);
  /// Every chunk the run wrote, when, and at which speed.
  const std::vector<rfsim::Chunk>& chunks() const { return chunks_; }
  /// Every byte the run wrote, in order.
  std::string wire() const;

private:
  int host_rate() const;
  void deliver();
  bool act_until(Time when);
  std::optional<Time> stalled_until(Time now) const;

  rfsim::Module& module_;
  SimClock& clock_;
  SerialLink& link_;
  std::string input_; // reached the host, not yet read
  std::multimap<Time, std::function<void()>> actions_;
  std::vector<rfsim::Chunk> chunks_;
  std::vector<std::pair<Time, Time>> stalls_;
  bool hung_up_ = false;
};

} // namespace test
