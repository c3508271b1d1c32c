#include "command_mode/long_answers.h"

#include <algorithm>
#include <chrono>

#include "command_mode/node_records.h"
#include "run/answers.h"
#include "run/echoed_write.h"
#include "run/pause.h"
#include "run/run_state.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long scheduling_room_ms = 50;

// Where NI stands in a record: an empty line there is an empty NI, not the record's end.
constexpr int ni_line = 4;

long ms_until(Clock::time_point until) {
  return std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
}

} // namespace

bool await_discovery(Run& run, std::size_t line_size, Answer& answer) {
  const Clock::time_point until =
      Clock::now() +
      std::chrono::milliseconds(run.command_mode.discovery_time_ms + run.options.answer_timeout_ms);
  // Until the order has crossed the line nothing can answer it: an empty line before then is
  // the end of an earlier answer (the LF of a CR LF).
  const Clock::time_point crossed = Clock::now() + line_time(line_size, run.link.speed);
  answer = {AnswerStatus::ok, {}, {}};
  std::string& records = answer.value;
  bool answered = false;
  int values = 0; // lines of the record under way
  std::string got;
  // Records take their time on the line, and at a low speed many of them outlast NT: the
  // wait goes on for a timeout after the last byte that came.
  const auto left_now = [&] {
    return std::max(ms_until(until),
                    run.options.answer_timeout_ms - ms_since_answer_byte(run.answers));
  };
  for (long left = left_now(); left > 0; left = left_now()) {
    if (!await_line(run, got, left)) {
      if (left_now() > 0 && !stop_requested(run.stop)) continue; // bytes came meanwhile
      break;
    }
    if (!answered && got.empty() && Clock::now() < crossed) continue;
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

void await_rest_of_answer(Run& run, bool look) {
  if (!look && !answer_goes_on(run.answers) && !input_waiting(run)) return;
  const long gap = continuation_gap_ms(run);
  const Clock::time_point until =
      Clock::now() + std::chrono::milliseconds(run.options.answer_timeout_ms);
  for (;;) {
    long quiet_left = gap - ms_since_answer_byte(run.answers);
    if (quiet_left <= 0) {
      // Bytes the reader has not taken yet are no pause.
      if (!input_waiting(run)) return;
      quiet_left = 1;
    }
    const long left = ms_until(until);
    if (left <= 0 || !pause_ms(run, std::min(quiet_left, left))) return;
  }
}
