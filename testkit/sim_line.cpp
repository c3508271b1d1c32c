/*
 * Plays the serial line between a host program and an emulated module in simulated time. wait()
 * drives it: it collects the module's output into input_, runs scheduled actions and moves the
 * clock straight to the next event, never sleeping. read() drains input_, while write() hands its
 * bytes to the module at once, at the clock's current time.
 */
#include "testkit/sim_line.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "line/speeds.h"

namespace test {

SimLine::SimLine(rfsim::Module& module, SimClock& clock, SerialLink& link)
    : module_(module), clock_(clock), link_(link) {}

int SimLine::host_rate() const { return rate_of(link_.speed); }

std::optional<Time> SimLine::stalled_until(Time now) const {
  // The end is excluded: a stall from 100 to 150 still holds at 149 and is over at 150.
  for (const auto& [from, until] : stalls_)
    if (from <= now && now < until) return until;
  return std::nullopt;
}

void SimLine::deliver() {
  // Only the way to the host stalls: the output stays in the module until a later call, and
  // write() still goes through.
  if (stalled_until(clock_.now())) return;
  std::string bytes = module_.output(clock_.now());
  if (link_.kind == LineKind::text) std::replace(bytes.begin(), bytes.end(), '\r', '\n');
  input_ += bytes;
}

// Runs the actions due by `when`; true when any ran.
bool SimLine::act_until(Time when) {
  bool acted = false;
  while (!actions_.empty() && actions_.begin()->first <= when) {
    const auto next = actions_.begin();
    clock_.advance_to(next->first);
    // Copied and erased before it runs, so the action can schedule others through at(); one due by
    // `when` still runs in this loop.
    const std::function<void()> action = next->second;
    actions_.erase(next);
    action();
    acted = true;
  }
  return acted;
}

Ready SimLine::wait(const Watch& watch) {
  Ready ready;
  for (;;) {
    // The real descriptors first: the stop's pipe, the transcript's terminal.
    pollfd fds[2] = {{watch.stop_fd, POLLIN, 0}, {watch.terminal_fd, POLLOUT, 0}};
    // A zero timeout only looks at the descriptors, since real waiting would not move the
    // simulated clock.
    if (poll(fds, 2, 0) > 0) {
      ready.stop = fds[0].revents != 0;
      ready.terminal = fds[1].revents != 0;
    }
    deliver();
    const bool looks = watch.line != LineWatch::none;
    ready.line_lost = looks && hung_up_;
    ready.line_input = watch.line == LineWatch::input && (hung_up_ || !input_.empty());
    ready.line_output = watch.line == LineWatch::output;
    if (ready.stop || ready.terminal || ready.line_lost || ready.line_input || ready.line_output)
      return ready;
    const Time now = clock_.now();
    // Checked after readiness, so input that arrives exactly at the deadline is still reported. An
    // action due at that moment is left for the next wait().
    if (watch.deadline <= now) return ready;
    // An action may have hung up the line or changed the module, so everything is looked at again
    // before time moves.
    if (act_until(now)) continue;
    // On to the next thing that happens: the module's next event, an action, the deadline.
    Time next = watch.deadline;
    // While stalled, module events cannot bring input, so the end of the stall takes their place.
    if (const std::optional<Time> until = stalled_until(now)) {
      next = std::min(next, *until);
    } else if (const std::optional<Time> event = module_.next_event(); event) {
      // An event already due would leave the clock where it is and the loop spinning; one
      // microsecond guarantees progress.
      next = std::min(next, *event > now ? *event : now + std::chrono::microseconds(1));
    }
    if (!actions_.empty()) next = std::min(next, actions_.begin()->first);
    if (next == Time::max()) {
      ready.error = EDEADLK; // nothing will ever happen: the test would hang
      return ready;
    }
    clock_.advance_to(next);
  }
}

Transfer SimLine::read(std::span<char> buffer) {
  // Bytes delivered before a hang-up can still be read; EIO shows only once they are gone.
  if (input_.empty()) return {0, hung_up_ ? EIO : EAGAIN};
  const std::size_t count = std::min(buffer.size(), input_.size());
  std::copy_n(input_.begin(), count, buffer.begin());
  input_.erase(0, count);
  return {count, 0};
}

Transfer SimLine::write(std::string_view bytes) {
  if (hung_up_) return {0, EIO};
  const Time now = clock_.now();
  chunks_.push_back({now, std::string(bytes), host_rate()});
  module_.receive(bytes, now, host_rate());
  return {bytes.size(), 0};
}

bool SimLine::set_speed(speed_t speed, std::string& /*reason*/) {
  link_.speed = speed;
  module_.host_rate_is(host_rate());
  return true;
}

void SimLine::at(Time when, std::function<void()> action) {
  actions_.emplace(when, std::move(action));
}

void SimLine::hang_up_at(Time when) {
  // The flag changes when wait() reaches that time, not when this is called.
  at(when, [this] { hung_up_ = true; });
}

void SimLine::stall(Time from, std::chrono::milliseconds span) {
  stalls_.emplace_back(from, from + span);
}

std::string SimLine::wire() const {
  std::string bytes;
  for (const rfsim::Chunk& chunk : chunks_)
    bytes += chunk.bytes;
  return bytes;
}

} // namespace test
