#include "command_mode/plus_answer.h"

namespace {

using Clock = PlusAnswer::Clock;

long ms_between(Clock::rep from, Clock::rep to) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                               Clock::duration(to - from))
                               .count());
}

Clock::rep after(Clock::rep from, long ms) {
  return from + std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(ms)).count();
}

// An "OK" line ended at `now`: whether it counts, and if not, why.
void take_ok(PlusAnswer& answer, Clock::rep now, bool first_line, bool whole_line) {
  const Clock::rep sent = answer.sent.load();
  if (sent == PlusAnswer::never) return;
  const long after_ms = ms_between(sent, now);
  const bool in_window = now >= answer.counts_from.load() && now <= answer.counts_until.load();
  if (in_window || (answer.first_ok.load() && first_line && whole_line)) {
    answer.heard_after_ms.store(after_ms);
    answer.heard.store(true);
  } else if (now < answer.counts_from.load()) {
    answer.too_soon_ms.store(after_ms);
  } else {
    answer.too_late_ms.store(after_ms);
  }
}

} // namespace

void expect_plus_answer(PlusAnswer& answer, const PlusWindow& window) {
  answer.heard.store(false);
  answer.heard_after_ms.store(-1);
  answer.too_soon_ms.store(-1);
  answer.too_late_ms.store(-1);
  answer.first_ok.store(window.first_ok);
  // Counted from before the write: a writer held up after it would otherwise count too late,
  // and pass over the module's own "OK".
  const Clock::rep now = Clock::now().time_since_epoch().count();
  answer.counts_from.store(after(now, window.from_ms));
  answer.counts_until.store(after(now, window.until_ms));
  answer.sent.store(now);
}

void take_plus_answer_byte(PlusAnswer& answer, char byte) {
  // A new "+++": what came before it is no line before its "OK".
  if (const Clock::rep sent = answer.sent.load(); sent != answer.seen_sent) {
    answer.seen_sent = sent;
    answer.lines_before = false;
  }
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
  if (ok && !answer.heard.load()) {
    take_ok(answer, Clock::now().time_since_epoch().count(), !answer.lines_before, whole_line);
  }
  // An empty line is a line end doubled (CR LF), not a line of its own.
  if (!empty) answer.lines_before = true;
}

bool plus_answered(const PlusAnswer& answer) { return answer.heard.load(); }
