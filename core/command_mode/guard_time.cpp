#include "command_mode/guard_time.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "catalog/catalog.h"
#include "catalog/order.h"
#include "command_mode/command_mode.h"
#include "command_mode/command_mode_state.h"
#include "line/serial_link.h"
#include "run/run_loop.h"
#include "run/run_state.h"

namespace {

// What the line and the machine may add to the module's "OK": the run's wake-up on a busy
// machine, the module's own answer delay.
constexpr long ok_tolerance_ms = 250;
// Beyond the rest of the guard time before "+++": when the run before's last byte left is the
// driver's estimate, and the module counts from when it arrived.
constexpr long quiet_margin_ms = 30;
constexpr std::size_t plus_bytes = 3;
constexpr std::size_t ok_bytes = 3;

std::int64_t ns_of(Time at) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

// Whether the "OK" came about when the run expected it, not only as the first line: at its
// guard time or a little sooner (a line with no time of its own, such as a bare
// pseudo-terminal, brings it sooner than a serial line can).
bool heard_in_window(const Run& run) {
  const PlusAnswer& answer = command_mode_of(run).plus_answer;
  const long after = plus_answer_ms(answer, run.clock.now());
  return after >= module_guard_time(run) - ok_tolerance_ms && after <= answer.window.until_ms;
}

// The guard time the record gets: what the run knows of it for certain, or what the record
// had when the module answered as that said.
long guard_time_to_record(const Run& run) {
  const LineHistory& history = run.history;
  if (run.options.guard_time_given) return run.options.module_guard_time_ms;
  if (history.guard_time_exact) return history.learned_guard_time_ms;
  const long before = history.recorded_guard_time_ms;
  // API mode sends no "+++": nothing it did tells against the record.
  if (!run.protocol.guard_time || !command_mode_of(run).plus_sent) return before;
  return heard_in_window(run) ? before : 0;
}

} // namespace

long module_guard_time(const Run& run) {
  const LineHistory& history = run.history;
  if (run.options.guard_time_given) return run.options.module_guard_time_ms;
  if (history.learned_guard_time_ms > 0) return history.learned_guard_time_ms;
  if (history.recorded_guard_time_ms > 0) return history.recorded_guard_time_ms;
  return run.options.module_guard_time_ms;
}

PlusWindow plus_window(const Run& run) {
  // The module's guard time counts from when the last '+' has crossed the line, and its "OK"
  // takes the line's time back: no sooner than that (line_time() rounds down).
  const long soonest = module_guard_time(run) +
                       static_cast<long>(line_time(plus_bytes + ok_bytes, run.link.speed).count()) +
                       1;
  return {module_guard_time(run), soonest, soonest + ok_tolerance_ms,
          !run.options.guard_time_given};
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
  if (request.target.remote ||
      !is_command_for(command_letters(request.letters), CommandUse::guard_time) ||
      answer.status != AnswerStatus::ok) {
    return;
  }
  const long ms = guard_time_of(request.parameter.empty() ? answer.value : request.parameter);
  if (ms < 0) return;
  run.history.learned_guard_time_ms = ms;
  run.history.guard_time_exact = true;
}

bool guard_time_worth_reading(const Run& run) {
  return !run.options.guard_time_given && !run.history.guard_time_exact &&
         plus_answered(command_mode_of(run).plus_answer, run.clock.now()) && !heard_in_window(run);
}

void note_plus_answer_time(Run& run) {
  const long after = plus_answer_ms(command_mode_of(run).plus_answer, run.clock.now());
  if (run.history.guard_time_exact || after < 0 || heard_in_window(run)) return;
  run.history.learned_guard_time_ms = std::max(2L, after);
}

void take_line_memory(Run& run, const RecalledLine& recalled) {
  LineHistory& history = run.history;
  history.run_before = recalled.found;
  if (!recalled.found) return;
  const std::int64_t ago_ns = ns_of(run.clock.now()) - recalled.memory.last_byte_ns;
  // A record from the future (a clock before a restart) is as if the run before ended now.
  history.last_byte = run.clock.now() - std::chrono::nanoseconds(std::max<std::int64_t>(0, ago_ns));
  if (recalled.own && recalled.memory.guard_time_ms >= 2 &&
      recalled.memory.guard_time_ms <= longest_guard_time_ms) {
    history.recorded_guard_time_ms = recalled.memory.guard_time_ms;
  }
}

void note_line_written_now(Run& run) {
  LineHistory& history = run.history;
  history.last_byte =
      history.run_before ? std::max(history.last_byte, run.clock.now()) : run.clock.now();
  history.run_before = true;
}

LineMemory line_memory_of(const Run& run, std::size_t queued_bytes) {
  // When the run's last byte leaves the line: after the last write's bytes, or after what the
  // line still holds.
  const Time written =
      run.writes.last_write + line_time(run.writes.last_write_bytes, run.link.speed);
  const Time drained = run.clock.now() + line_time(queued_bytes, run.link.speed);
  return {ns_of(std::max(written, drained)), guard_time_to_record(run)};
}

bool wrote_to_line(const Run& run) { return run.writes.last_write_bytes > 0; }

bool keep_quiet_after_run_before(Run& run) {
  CommandModeState& state = command_mode_of(run);
  const LineHistory& history = run.history;
  if (state.quiet_kept) return true;
  state.quiet_kept = true;
  if (!history.run_before) return true;
  const long guard = module_guard_time(run) + quiet_margin_ms;
  const Time now = run.clock.now();
  // One guard time at most, whatever the record says.
  const Time until = std::min(after_ms(history.last_byte, guard), after_ms(now, guard));
  if (until > now && !pause_ms(run, ms_between(now, until))) return false;
  state.since_run_before_ms = static_cast<long>(
      std::chrono::duration_cast<Milliseconds>(run.clock.now() - history.last_byte).count());
  return true;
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
  std::string hint;
  if (facts.since_run_before_ms >= 0 && facts.since_run_before_ms < longest_guard_time_ms) {
    hint = "A run before ended " + std::to_string(facts.since_run_before_ms) +
           " ms before this one's +++: the module takes +++ only after its guard time of "
           "silence, which may be longer than " +
           guard + " ms (--guard-time)\n";
  }
  return hint + "The module may be at another speed: speed_mode auto finds it\n";
}
