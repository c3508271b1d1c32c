#include "command_mode/plus_answer.h"

void expect_plus_answer(PlusAnswer& answer, long guard_time_ms) {
  answer.heard.store(false);
  // Counted from before the write: a writer held up after it would otherwise count too late,
  // and pass over the module's own "OK".
  const PlusAnswer::Clock::time_point from =
      PlusAnswer::Clock::now() + std::chrono::milliseconds(guard_time_ms);
  answer.counts_from.store(from.time_since_epoch().count());
}

void take_plus_answer_byte(PlusAnswer& answer, char byte) {
  if (byte != '\n') {
    // Radio data with no line end of its own runs into the "OK": the line's end is what counts.
    if (answer.tail.size() == 2) answer.tail.erase(0, 1);
    answer.tail += byte;
    return;
  }
  const bool ok = answer.tail == "OK";
  answer.tail.clear();
  if (ok && PlusAnswer::Clock::now().time_since_epoch().count() >= answer.counts_from.load()) {
    answer.heard.store(true);
  }
}

bool plus_answered(const PlusAnswer& answer) { return answer.heard.load(); }
