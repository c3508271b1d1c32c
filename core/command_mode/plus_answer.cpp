#include "command_mode/plus_answer.h"

namespace {

bool confirmed(const PlusAnswer& answer, Time now) {
  return answer.first_ok_after_ms >= 0 && now >= after_ms(answer.sent, answer.window.from_ms);
}

// A line that may follow an "OK" that came sooner without belying it: the module's answer
// doubled, or its own "OK" right after radio data's.
constexpr long same_answer_ms = 20;

// An "OK" line ended at `now`.
void take_ok(PlusAnswer& answer, Time now, bool whole_line) {
  const long after = ms_between(answer.sent, now);
  const bool first = !answer.lines_before && whole_line && answer.window.first_ok;
  if (after >= answer.window.from_ms && after <= answer.window.until_ms) {
    answer.heard = true;
    answer.heard_after_ms = after;
  } else if (after < answer.window.from_ms) {
    if (first || after >= answer.window.guard_ms) {
      answer.first_ok_after_ms = after;
    } else {
      answer.too_soon_ms = after;
    }
  } else if (first) {
    answer.heard = true;
    answer.heard_after_ms = after;
  } else {
    answer.too_late_ms = after;
  }
}

} // namespace

void expect_plus_answer(PlusAnswer& answer, Time now, const PlusWindow& window) {
  // Counted from before the write: a write held up would otherwise count too late, and pass
  // over the module's own "OK".
  answer.sent = now;
  answer.window = window;
  answer.heard = false;
  answer.heard_after_ms = -1;
  answer.first_ok_after_ms = -1;
  answer.lines_before = false;
}

void take_plus_answer_byte(PlusAnswer& answer, char byte, Time now) {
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
  // An empty line is a line end doubled (CR LF), not a line of its own.
  if (empty || answer.sent == Time::max()) return;
  if (plus_answered(answer, now)) {
    // Radio data after the "OK", where the module would have been silent: it was radio data too.
    if (answer.heard && ms_between(answer.sent, now) < answer.window.quiet_until_ms) {
      answer.heard = false;
      answer.heard_after_ms = -1;
    }
    return;
  }
  // A line after an "OK" that came sooner: that "OK" was radio data, as this line is.
  if (answer.first_ok_after_ms >= 0) {
    if (ok && ms_between(answer.sent, now) - answer.first_ok_after_ms <= same_answer_ms) return;
    answer.first_ok_after_ms = -1;
  }
  if (ok) take_ok(answer, now, whole_line);
  answer.lines_before = true;
}

bool plus_answered(const PlusAnswer& answer, Time now) {
  return answer.heard || confirmed(answer, now);
}

long plus_answer_ms(const PlusAnswer& answer, Time now) {
  if (answer.heard) return answer.heard_after_ms;
  return confirmed(answer, now) ? answer.first_ok_after_ms : -1;
}

Time plus_answer_confirmed_at(const PlusAnswer& answer) {
  return answer.first_ok_after_ms >= 0 && !answer.heard
             ? after_ms(answer.sent, answer.window.from_ms)
             : Time::max();
}
