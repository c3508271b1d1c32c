#include "command_mode/plus_answer.h"

#include <algorithm>

namespace {

// A line that may follow the "OK" without belying it: the module's answer doubled, or its own
// "OK" right after radio data's.
constexpr long same_answer_ms = 20;

// An "OK" line ended `after` ms after "+++": whether it may be the module's, and from when it
// counts.
void take_ok(PlusAnswer& answer, long after, bool whole_line) {
  const PlusWindow& window = answer.window;
  const bool first = !answer.lines_before && whole_line && window.first_ok;
  const bool in_window = after >= window.from_ms && after <= window.until_ms;
  long confirmed = -1;
  if (in_window || (after > window.until_ms && first)) {
    confirmed = after + window.settle_ms;
  } else if (after < window.from_ms && (first || after >= window.guard_ms)) {
    confirmed = std::max(window.from_ms, after + window.settle_ms);
  } else if (after < window.from_ms) {
    answer.too_soon_ms = after;
  } else {
    answer.too_late_ms = after;
  }
  if (confirmed < 0) return;
  answer.candidate_ms = after;
  answer.confirmed_after_ms = std::max(confirmed, window.quiet_until_ms);
}

} // namespace

void expect_plus_answer(PlusAnswer& answer, Time now, const PlusWindow& window) {
  // Counted from before the write: a write held up would otherwise count too late, and pass
  // over the module's own "OK".
  answer.sent = now;
  answer.window = window;
  answer.candidate_ms = -1;
  answer.confirmed_after_ms = -1;
  answer.lines_before = false;
}

void take_plus_answer_byte(PlusAnswer& answer, char byte, Time now) {
  take_plus_answer_byte(answer, byte, now, now);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the chunk's first and last moments
void take_plus_answer_byte(PlusAnswer& answer, char byte, Time soonest, Time now) {
  if (byte != '\n') {
    // Radio data with no line end of its own runs into the "OK": the line's end is what counts.
    if (answer.tail.size() == 2) answer.tail.erase(0, 1);
    answer.tail += byte;
    ++answer.line_length;
    return;
  }
  const bool ok = answer.tail == "OK";
  const bool whole_line = answer.line_length == 2;
  const bool empty = answer.line_length == 0;
  answer.tail.clear();
  answer.line_length = 0;
  if (answer.sent == Time::max()) return;
  // An empty line after the "OK" is its line end doubled (CR LF); one before it is the end of
  // something else's, which the module's "OK" is not the first line after.
  if (empty) {
    if (answer.candidate_ms < 0) answer.lines_before = true;
    return;
  }
  const long after = ms_between(answer.sent, now);
  if (answer.candidate_ms >= 0) {
    if (after >= answer.confirmed_after_ms) return; // the session's own lines from here
    if (ok && after - answer.candidate_ms <= same_answer_ms) return;
    // A line where the module would have been silent: the "OK" before it was radio data.
    answer.candidate_ms = -1;
    answer.confirmed_after_ms = -1;
  }
  if (ok) {
    const long earliest = std::min(after, ms_between(answer.sent, std::max(soonest, answer.sent)));
    take_ok(answer, std::clamp(answer.window.from_ms, earliest, after), whole_line);
  }
  answer.lines_before = true;
}

bool plus_answered(const PlusAnswer& answer, Time now) {
  return answer.candidate_ms >= 0 && now >= after_ms(answer.sent, answer.confirmed_after_ms);
}

long plus_answer_ms(const PlusAnswer& answer, Time now) {
  return plus_answered(answer, now) ? answer.candidate_ms : -1;
}

Time plus_answer_confirmed_at(const PlusAnswer& answer) {
  return answer.candidate_ms >= 0 ? after_ms(answer.sent, answer.confirmed_after_ms) : Time::max();
}
