#include "command_mode/long_answers.h"

#include <algorithm>

#include "command_mode/command_mode_state.h"
#include "command_mode/node_records.h"
#include "run/answers.h"
#include "run/run_loop.h"
#include "run/run_state.h"

namespace {

constexpr long scheduling_room_ms = 50;

// Where NI stands in a record: an empty line there is an empty NI, not the record's end.
constexpr int ni_line = 4;

long ms_until(const Run& run, Time until) { return ms_between(run.clock.now(), until); }

} // namespace

bool await_discovery(Run& run, std::size_t line_size, Answer& answer) {
  const Time until = after_ms(run.clock.now(), command_mode_of(run).discovery_time_ms +
                                                   run.options.answer_timeout_ms);
  // Until the order has crossed the line nothing can answer it: an empty line before then is
  // the end of an earlier answer (the LF of a CR LF).
  const Time crossed = run.clock.now() + line_time(line_size, run.link.speed);
  answer = {AnswerStatus::ok, {}, {}};
  std::string& records = answer.value;
  bool answered = false;
  int values = 0; // lines of the record under way
  std::string got;
  // Records take their time on the line, and at a low speed many of them outlast NT: the
  // wait goes on for a timeout after the last byte that came.
  const auto left_now = [&] {
    return std::max(ms_until(run, until), run.options.answer_timeout_ms - ms_since_line_input(run));
  };
  for (long left = left_now(); left > 0; left = left_now()) {
    if (!await_line(run, got, left)) {
      if (left_now() > 0 && !stop_requested(run.stop)) continue; // bytes came meanwhile
      break;
    }
    if (!answered && got.empty() && run.clock.now() < crossed) continue;
    if (!answered && got == "ERROR") {
      answer.status = AnswerStatus::error;
      return true;
    }
    answered = true;
    if (got.empty() && values == 0) break; // the closing line
    records += got;
    records += '\n';
    if (!got.empty() || values == ni_line) {
      ++values;
    } else {
      values = 0;
    }
  }
  answer.nodes = node_records(records);
  return answered;
}

long continuation_gap_ms(const Run& run) {
  return line_time(3, run.link.speed).count() + scheduling_room_ms;
}

void await_rest_of_answer(Run& run, RestOfAnswer rest) {
  // What waits on the line unread is the answer's rest as much as what came already.
  const Time before = run.input.last_byte;
  take_waiting(run);
  const bool more_came = run.input.last_byte != before;
  if (rest == RestOfAnswer::if_begun && !answer_goes_on(run.answers) && !more_came) return;
  const long gap = continuation_gap_ms(run);
  const Time until = after_ms(run.clock.now(), run.options.answer_timeout_ms);
  // Until the module has been quiet for the gap: each chunk that comes puts the end off.
  for (Time quiet_at = after_ms(run.input.last_byte, gap); quiet_at > run.clock.now();
       quiet_at = after_ms(run.input.last_byte, gap)) {
    if (ms_until(run, until) <= 0) return;
    const Time last = run.input.last_byte;
    run_until(run, std::min(quiet_at, until), [&] { return run.input.last_byte != last; });
    if (stop_requested(run.stop)) return;
  }
}
