#include "command_mode/plus_answer.h"

void expect_plus_answer(PlusAnswer& answer, Time now, long guard_time_ms) {
  answer.heard = false;
  // Counted from before the write: a write held up would otherwise count too late, and pass
  // over the module's own "OK".
  answer.counts_from = after_ms(now, guard_time_ms);
}

void take_plus_answer_byte(PlusAnswer& answer, char byte, Time now) {
  if (byte != '\n') {
    // Radio data with no line end of its own runs into the "OK": the line's end is what counts.
    if (answer.tail.size() == 2) answer.tail.erase(0, 1);
    answer.tail += byte;
    return;
  }
  const bool ok = answer.tail == "OK";
  answer.tail.clear();
  if (ok && now >= answer.counts_from) answer.heard = true;
}

bool plus_answered(const PlusAnswer& answer) { return answer.heard; }
