#include "command_mode/command_mode.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "catalog/answer_fit.h"
#include "catalog/catalog.h"
#include "catalog/hide_keys.h"
#include "catalog/order.h"
#include "catalog/tool_line.h"
#include "command_mode/command_mode_state.h"
#include "command_mode/guard_time.h"
#include "command_mode/long_answers.h"
#include "line/speeds.h"
#include "run/answers.h"
#include "run/echoed_write.h"
#include "run/line_writer.h"
#include "run/run_loop.h"
#include "run/run_state.h"
#include "run/speed_search.h"

namespace {

constexpr std::string_view atcn_fixed = "\r\n";
constexpr std::string_view atcn_alone = "\r";
// The read that asks the module whether it is in command mode: CT, the command-mode timeout.
constexpr std::string_view probe_letters = "ct";

// The silence, and when the module never answered "+++", the likely cause.
void report_silence(Run& run) {
  std::string text = silence_line(run);
  const CommandModeState& state = command_mode_of(run);
  if (!plus_answered(state.plus_answer, run.clock.now())) {
    text += plus_hint({state.plus_answer.too_soon_ms, state.plus_answer.too_late_ms,
                       module_guard_time(run), state.since_run_before_ms});
  }
  show_message(run.transcript, text);
}

// A read's answer that is no value of the parameter (radio data, an "OK") counts as none, and
// the run says which.
Answer checked_value(Run& run, const Request& request, Answer answer) {
  if (answer.status != AnswerStatus::ok || !request.parameter.empty()) return answer;
  const std::string line = answer.value.empty() ? "OK" : answer.value;
  if (fits_parameter(request, line)) return answer;
  // The line as the tool gave it: the user's own order, or "at" and the letters.
  const std::string sent = request.verbatim ? *request.verbatim : "at" + request.letters;
  show_message(run.transcript, "The answer to " + sent + " is no value of " +
                                   command_letters(request.letters) + ": \"" + line + "\"\n");
  return {AnswerStatus::unfit, {}, {}};
}

// An answer line as the module means it: "OK", "ERROR", or a value.
Answer answer_of(std::string line) {
  if (line == "OK") return {AnswerStatus::ok, {}, {}};
  if (line == "ERROR") return {AnswerStatus::error, {}, {}};
  return {AnswerStatus::ok, std::move(line), {}};
}

// The answer to `text`, just written: its first line, or a discovery's records. An answer that
// goes on is waited out first, so that its rest is nobody's answer. No answer within the
// timeout is noted as silence (a stop is none).
Answer await_reply(Run& run, AnswerShape shape, std::size_t text_size) {
  Answer answer;
  bool answered = false;
  if (shape == AnswerShape::discovery) {
    answered = await_discovery(run, text_size, answer);
  } else if (std::string line; await_answer(run, line, run.options.answer_timeout_ms)) {
    answered = true;
    // "OK" and "ERROR" are whole answers; a value of the module's own is one line.
    const bool whole = line == "OK" || line == "ERROR" || shape == AnswerShape::one_line;
    await_rest_of_answer(run, whole ? RestOfAnswer::if_begun : RestOfAnswer::may_come);
    answer = answer_of(std::move(line));
  }
  if (answered) return answer;
  note_silence(run);
  return {stop_requested(run.stop) ? AnswerStatus::stopped : AnswerStatus::no_answer, {}, {}};
}

// After a signal: a byte inside the guard time after "+++" would cancel the entry and go out
// over the air as data, and the module would enter command mode a moment later all the same.
// So atcn waits for the rest of that time, cut short only by a second signal. Its answer is
// not awaited, but atcn is given its time on the line and the pacing delay to reach the module
// before the line's settings are put back: bytes still on their way would go out at the speed
// the line had before the tool.
void leave_after_signal(Run& run, std::string_view atcn, std::string_view echo) {
  if (!command_mode_of(run).entered) {
    hold_until(run, after_ms(run.writes.last_write, tool_guard_time(run)), HangUp::ignored);
  }
  if (write_echoed(run, {.bytes = atcn, .echo = echo})) {
    hold_until(run,
               run.clock.now() + line_time(atcn.size(), run.link.speed) + Milliseconds(pacing_ms),
               HangUp::ignored);
  }
}

// Speed mode auto in command mode: "+++" at each speed. The module takes it only after a
// guard time of silence. Each try waits at least that long for its "OK", and flushes what came
// before it: a late "OK" to the try before is never taken for this one's.
bool try_plus_here(Run& run) {
  const long quiet = tool_guard_time(run) - ms_since_last_write(run);
  if (quiet > 0 && !pause_ms(run, quiet)) return false;
  return try_plus(run);
}

// Whether the "OK" to "+++" came, once the run has taken what waits on the line (a busy
// machine may have kept the run from the module's bytes).
bool heard_plus_answer(Run& run) {
  take_waiting(run);
  return plus_answered(command_mode_of(run).plus_answer, run.clock.now());
}

// What the transcript shows of the module's bytes: printable ASCII and newlines.
bool shown(char byte) { return (byte >= 0x20 && byte <= 0x7e) || byte == '\n'; }

void take_text(Run& run, std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char byte : bytes)
    if (shown(byte)) text += byte;
  show(run.transcript, text);
  const Time now = run.clock.now();
  for (const char byte : text) {
    take_plus_answer_byte(command_mode_of(run).plus_answer, byte, run.input.chunk_from, now);
    run.pacing.take_text_byte(run.answers, byte);
  }
}

void end_text_input(Run& /*run*/) {}

// Lines have no frames to be cut short: a quiet line is nothing to act on.
long never_quiet(const Run& /*run*/) { return -1; }
void ignore_quiet(Run& /*run*/) {}

// "+++", after which only an "OK" a guard time later counts; until `first_line_ms` after it,
// when the first line goes out, the module sends nothing more. The run's first "+++" waits out
// the rest of the run before's guard time: sooner, it would be data to the module.
bool send_plus(Run& run, long first_line_ms) {
  if (!keep_quiet_after_run_before(run)) return false;
  PlusWindow window = plus_window(run);
  window.quiet_until_ms = first_line_ms;
  expect_plus_answer(command_mode_of(run).plus_answer, run.clock.now(), window);
  if (!write_plus(run)) return false;
  command_mode_of(run).plus_sent = true;
  return true;
}

// Waits up to `timeout_ms` for the "OK" to "+++" that counts, passing over every other line
// and every "OK" that came too soon or too late to be the module's. An "OK" counts once no
// other line has followed it for a while (plus_answer.h): the wait wakes then.
bool await_ok(Run& run, long timeout_ms) {
  const PlusAnswer& answer = command_mode_of(run).plus_answer;
  const Time until = after_ms(run.clock.now(), timeout_ms);
  std::string line;
  for (;;) {
    if (plus_answered(answer, run.clock.now())) return true;
    const Time wake = std::min(until, plus_answer_confirmed_at(answer));
    const long left = ms_between(run.clock.now(), wake);
    if (left <= 0) {
      if (run.clock.now() >= until || stop_requested(run.stop)) {
        return plus_answered(answer, run.clock.now());
      }
      continue;
    }
    if (!await_answer(run, line, left) && stop_requested(run.stop)) return false;
  }
}

// After a stop of the process since "+++": whether its "OK" came, and when, the run did not
// see, so it asks the module whether it is in command mode. CT's value is an answer that only
// command mode gives (plain data is not echoed, and radio data is no hex value of CT's); an
// "OK" or "ERROR" is the module's own word too. It goes out after the tool's guard time from
// "+++", where no byte can cancel the entry. No answer: the module is not in command mode.
bool in_command_mode_after_stop(Run& run) {
  const long rest = tool_guard_time(run) - ms_since_last_write(run);
  if (rest > 0 && !pause_ms(run, rest)) return false;
  const Request probe = make_request(std::string(probe_letters), {}, Effect::at_once);
  const std::string text = command_line_text(probe);
  if (!write_echoed(run, {.bytes = text, .echo = text})) return false;
  const Time until = after_ms(run.clock.now(), run.options.answer_timeout_ms);
  for (std::string line;
       await_answer(run, line, std::max(0L, ms_between(run.clock.now(), until)));) {
    if (line == "OK" || line == "ERROR" || fits_parameter(probe, line)) {
      await_rest_of_answer(run, RestOfAnswer::if_begun);
      return true;
    }
  }
  return false;
}

AnswerShape shape_of(const Request& request) {
  return request.fault == OrderFault::not_at_command
             ? AnswerShape::may_continue
             : answer_shape(request.letters, !request.parameter.empty());
}

// The two ways a command-mode session goes: after fixed delays, or after the module's answers.
struct CommandSteps {
  /// How "atcn" ends as it goes out: the module leaves command mode at its CR, and a line feed
  /// after it is data that goes out over the air. The fixed-delay run keeps its six bytes; runs
  /// that follow the answers end with the CR.
  std::string_view atcn_end;
  // cppcheck-suppress unusedStructMember ; called through steps()
  bool (*enter)(Run& run);
  // cppcheck-suppress unusedStructMember ; called through steps()
  Answer (*exchange)(Run& run, const ToolLine& line);
  /// After atcn went out: whether the session closed as it should.
  // cppcheck-suppress unusedStructMember ; called through steps()
  bool (*closed)(Run& run, std::size_t atcn_size);
  /// Whether the run may read GT before atcn, to learn it for the runs after it.
  bool reads_guard_time;
};

// "+++" and the guard time.
bool enter_after_guard_time(Run& run) {
  if (!send_plus(run, tool_guard_time(run))) return false;
  command_mode_of(run).entered = pause_ms(run, tool_guard_time(run));
  return command_mode_of(run).entered;
}

// "+++" and its "OK"; when none comes, once more after a guard time of silence.
bool enter_on_ok(Run& run) {
  if (try_plus(run)) return true;
  // The "+++" came inside the module's guard time and was plain data to it.
  if (!stop_requested(run.stop) &&
      pause_ms(run, std::max(0L, tool_guard_time(run) - ms_since_last_write(run))) &&
      try_plus(run)) {
    return true;
  }
  note_silence(run);
  return false;
}

// The line and the pacing delay: its answer is unknown.
Answer exchange_paced(Run& run, const ToolLine& line) {
  if (!write_echoed(run, {.bytes = command_line_text(line.request), .echo = line.echo}))
    return {AnswerStatus::stopped, {}, {}};
  pause_ms(run, pacing_ms);
  return {AnswerStatus::unknown, {}, {}};
}

// The line and its answer.
Answer exchange_answered(Run& run, const ToolLine& line) {
  const Request& request = line.request;
  const AnswerShape shape = shape_of(request);
  // ND's wait lasts the module's NT, which a run before may have changed: read it first.
  if (shape == AnswerShape::discovery && !command_mode_of(run).discovery_time_known) {
    ToolLine nt_line = line_for(CommandUse::discovery_time);
    nt_line.key.clear(); // its answer goes to no tool
    Answer nt = exchange_answered(run, nt_line);
    if (nt.status == AnswerStatus::no_answer || nt.status == AnswerStatus::stopped) return nt;
  }
  const std::string text = command_line_text(request);
  if (!write_echoed(run, {.bytes = text, .echo = line.echo}))
    return {AnswerStatus::stopped, {}, {}};
  Answer answer = shape == AnswerShape::one_line
                      ? checked_value(run, request, await_reply(run, shape, text.size()))
                      : await_reply(run, shape, text.size());
  if (note_discovery_time(request, answer, command_mode_of(run).discovery_time_ms)) {
    command_mode_of(run).discovery_time_known = true;
  }
  // The transcript shows the ERROR after its line; without it, the run's status 3 needs a
  // line that says which.
  if (run.transcript.quiet && refused_by_module(answer)) {
    show_message(run.transcript, "The module answered ERROR to " +
                                     hide_keys(text.substr(0, text.size() - 2)) + "\n");
  }
  return answer;
}

// Fixed delays wait for no answer, but a run in which the module never answered "+++" set
// nothing and read nothing: it is no success.
bool closed_paced(Run& run, std::size_t /*atcn_size*/) {
  if (!heard_plus_answer(run)) note_silence(run);
  return !run.outcome.silent;
}

// atcn's answer, unless an earlier line found the module silent already.
bool closed_answered(Run& run, std::size_t atcn_size) {
  bool answered = true;
  if (!run.outcome.silent) {
    const Answer answer = await_reply(run, AnswerShape::may_continue, atcn_size);
    if (refused_by_module(answer)) run.outcome.error_answer = true;
    answered = answer.status == AnswerStatus::ok || refused_by_module(answer);
  }
  return answered && !run.outcome.silent;
}

constexpr CommandSteps paced_steps{atcn_fixed, enter_after_guard_time, exchange_paced, closed_paced,
                                   false};
constexpr CommandSteps answered_steps{atcn_alone, enter_on_ok, exchange_answered, closed_answered,
                                      true};

const CommandSteps& steps(const Run& run) {
  switch (run.pacing.kind) {
  case PacingKind::fixed_delays: return paced_steps;
  case PacingKind::answer_driven: break;
  }
  return answered_steps;
}

} // namespace

std::string command_line_text(const Request& request) {
  if (request.verbatim) return *request.verbatim + "\r\n";
  return "at" + request.letters + request.parameter + "\r\n";
}

long tool_guard_time_ms(const RunOptions& options) {
  return std::max(guard_time_ms, options.module_guard_time_ms + ok_margin_ms);
}

long plus_wait_ms(const RunOptions& options) {
  return std::max(options.answer_timeout_ms, tool_guard_time_ms(options) + ok_margin_ms);
}

bool try_plus(Run& run) {
  if (!send_plus(run, 0)) return false;
  CommandModeState& state = command_mode_of(run);
  const Time sent = state.plus_answer.sent;
  state.entered =
      await_ok(run, std::max(run.options.answer_timeout_ms, tool_guard_time(run) + ok_margin_ms));
  // The process was stopped meanwhile: an "OK" read late may have come on time, and one that
  // counted may have been radio data. A "+++" into command mode would be a command line to the
  // module, so the module is asked; the "OK"'s time teaches nothing of its guard time.
  if (unseen_since(run.input, sent) && !stop_requested(run.stop)) {
    state.entered = in_command_mode_after_stop(run);
    return state.entered;
  }
  if (state.entered) note_plus_answer_time(run);
  return state.entered;
}

bool enter_command_mode(Run& run) {
  // A signal before "+++": nothing has been sent, and nothing will be.
  if (stop_requested(run.stop)) return false;
  if (run.options.auto_speed) return search_module_speed(run, try_plus_here);
  return steps(run).enter(run);
}

Answer send_command(Run& run, const ToolLine& line) { return steps(run).exchange(run, line); }

bool leave_command_mode(Run& run, std::string_view echo) {
  // Never in command mode, and nothing to leave.
  if (!command_mode_of(run).plus_sent || run.outcome.no_module || run.outcome.lost) return false;
  const std::string atcn_line = "at" + lower_letters(command_for(CommandUse::leave_command_mode)) +
                                std::string(steps(run).atcn_end);
  const std::string_view atcn = atcn_line;
  // Only a signal (or whoever stands in for one) stops a run before its close.
  if (stop_requested(run.stop)) {
    leave_after_signal(run, atcn, echo);
    return false;
  }
  // A module that answered "+++" at another time than the run believed: its guard time, for
  // the runs after this one.
  if (steps(run).reads_guard_time && guard_time_worth_reading(run) && !run.outcome.silent) {
    ToolLine gt_line = line_for(CommandUse::guard_time);
    gt_line.key.clear(); // its answer goes to no tool
    note_guard_time(run, gt_line.request, send_command(run, gt_line));
    if (stop_requested(run.stop)) {
      leave_after_signal(run, atcn, echo);
      return false;
    }
  }
  if (!write_echoed(run, {.bytes = atcn, .echo = echo})) return false;
  run.outcome.close_sent = true;
  const bool closed = steps(run).closed(run, atcn.size());
  if (run.outcome.silent) report_silence(run);
  return closed;
}

const Protocol command_mode_protocol{
    .name = "command mode",
    .binary_input = false,
    .guard_time = true,
    .escaped = false,
    .make_state = make_command_mode_state,
    .take_bytes = take_text,
    .end_input = end_text_input,
    .quiet_after_ms = never_quiet,
    .line_quiet = ignore_quiet,
    .open = enter_command_mode,
    .exchange = send_command,
    .exchange_many = nullptr,
    .close = leave_command_mode,
};
