#include "command_mode/guard_time.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <charconv>

#include "catalog/order.h"
#include "command_mode/command_mode.h"
#include "line/line_memory.h"
#include "run/pause.h"
#include "run/run_state.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the line and the machine may add to the module's "OK": the reader's wake-up on a busy
// machine, the module's own answer delay.
constexpr long ok_tolerance_ms = 250;
// Beyond the rest of the guard time before "+++": the estimate of when the run before's last
// byte left is the driver's, and the module counts from when it arrived.
constexpr long quiet_margin_ms = 30;
constexpr std::size_t plus_bytes = 3;
constexpr std::size_t ok_bytes = 3;

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

std::int64_t ns_of(Clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

// When the run's last byte leaves the line: after the last write's bytes, or after what the
// driver still holds.
std::int64_t last_byte_ns(const Run& run) {
  const Clock::time_point written =
      run.writes.last_write + line_time(run.writes.last_write_bytes, run.link.speed);
  int queued = 0;
  if (ioctl(run.link.port_fd, TIOCOUTQ, &queued) != 0 || queued < 0) queued = 0;
  const Clock::time_point drained =
      Clock::now() + line_time(static_cast<std::size_t>(queued), run.link.speed);
  return ns_of(std::max(written, drained));
}

// Whether the "OK" came where the run expected it, not only as the first line.
bool heard_in_window(const CommandModeState& state) {
  const long after = state.plus_answer.heard_after_ms.load();
  return after >= state.plus_window.from_ms && after <= state.plus_window.until_ms;
}

// The guard time the record gets: what the run knows of it for certain, or what the record
// had when the module answered as that said.
long guard_time_to_record(const Run& run) {
  const CommandModeState& state = run.command_mode;
  if (run.options.guard_time_given) return run.options.module_guard_time_ms;
  if (state.guard_time_exact) return state.learned_guard_time_ms;
  const long recalled = state.recalled.own ? state.recalled.memory.guard_time_ms : 0;
  if (!state.plus_sent) return recalled;
  return plus_answered(state.plus_answer) && heard_in_window(state) ? recalled : 0;
}

} // namespace

long module_guard_time(const Run& run) {
  const CommandModeState& state = run.command_mode;
  if (run.options.guard_time_given) return run.options.module_guard_time_ms;
  if (state.learned_guard_time_ms > 0) return state.learned_guard_time_ms;
  if (state.recalled.own && state.recalled.memory.guard_time_ms > 0) {
    return state.recalled.memory.guard_time_ms;
  }
  return run.options.module_guard_time_ms;
}

PlusWindow plus_window(const Run& run) {
  const long guard = module_guard_time(run);
  const long line_ms = line_time(plus_bytes + ok_bytes, run.link.speed).count();
  return {guard, guard + line_ms + ok_tolerance_ms, !run.options.guard_time_given};
}

long tool_guard_time(const Run& run) {
  return std::max(guard_time_ms, module_guard_time(run) + ok_margin_ms);
}

long guard_time_of(std::string_view text) {
  unsigned long value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
  if (text.empty() || error != std::errc{} || stop != end || value < 2 ||
      value > static_cast<unsigned long>(longest_guard_time_ms)) {
    return -1;
  }
  return static_cast<long>(value);
}

void note_guard_time(Run& run, const Request& request, const Answer& answer) {
  if (request.target.remote || command_letters(request.letters) != "GT" ||
      answer.status != AnswerStatus::ok) {
    return;
  }
  const long ms = guard_time_of(request.parameter.empty() ? answer.value : request.parameter);
  if (ms < 0) return;
  run.command_mode.learned_guard_time_ms = ms;
  run.command_mode.guard_time_exact = true;
}

bool guard_time_worth_reading(const Run& run) {
  const CommandModeState& state = run.command_mode;
  return run.options.wait_for_answers && !run.options.guard_time_given &&
         !state.guard_time_exact && plus_answered(state.plus_answer) && !heard_in_window(state);
}

void recall_line_state(Run& run) {
  CommandModeState& state = run.command_mode;
  state.device_known = device_identity(run.link.port_fd, state.device);
  if (state.device_known) state.recalled = recall_line(state.device, line_memory_directories());
}

bool keep_quiet_after_run_before(Run& run) {
  CommandModeState& state = run.command_mode;
  if (state.quiet_kept) return true;
  state.quiet_kept = true;
  const long left = quiet_left_ms(state.recalled, module_guard_time(run) + quiet_margin_ms, now_ns());
  if (left > 0 && !pause_ms(run, left)) return false;
  state.since_run_before_ms = ms_since_recalled(state.recalled, now_ns());
  return true;
}

void remember_line_state(Run& run) {
  const CommandModeState& state = run.command_mode;
  if (!state.device_known || run.writes.last_write_bytes == 0) return;
  remember_line(state.device, {last_byte_ns(run), guard_time_to_record(run)},
                line_memory_directories());
}

std::string plus_hint(const PlusFacts& facts) {
  const std::string guard = std::to_string(facts.guard_time_ms);
  if (facts.too_soon_ms >= 0) {
    return "The module answered +++ after " + std::to_string(facts.too_soon_ms) +
           " ms, sooner than its guard time of " + guard +
           " ms: the module's guard time may be shorter (--guard-time)\n";
  }
  if (facts.too_late_ms >= 0) {
    return "The module answered +++ after " + std::to_string(facts.too_late_ms) +
           " ms, later than its guard time of " + guard +
           " ms: the module's guard time may be longer (--guard-time)\n";
  }
  if (facts.since_run_before_ms >= 0 && facts.since_run_before_ms < longest_guard_time_ms) {
    return "A run before ended " + std::to_string(facts.since_run_before_ms) +
           " ms before this one's +++: the module takes +++ only after its guard time of "
           "silence, which may be longer than " +
           guard + " ms (--guard-time)\n";
  }
  return {};
}
