#include "long_answers.h"

#include <algorithm>
#include <chrono>

#include "answers.h"
#include "discovery_time.h"
#include "echoed_write.h"
#include "pause.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long scheduling_room_ms = 50;

// Where NI stands in a record: an empty line there is an empty NI, not the record's end.
constexpr int ni_line = 4;

long ms_until(Clock::time_point until) {
  return std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
}

} // namespace

bool await_discovery(const Session& session, std::string_view line, std::string& records) {
  const Clock::time_point until =
      Clock::now() +
      std::chrono::milliseconds(discovery_time_ms() + session.options.answer_timeout_ms);
  // Until the order has crossed the line nothing can answer it: an empty line before then is
  // the end of an earlier answer (the LF of a CR LF).
  const Clock::time_point crossed = Clock::now() + line_time(line.size(), session.link.speed);
  records.clear();
  bool answered = false;
  int values = 0; // lines of the record under way
  std::string got;
  for (long left = ms_until(until); left > 0; left = ms_until(until)) {
    if (!await_line(got, left)) break;
    if (!answered && got.empty() && Clock::now() < crossed) continue;
    if (!answered && got == "ERROR") {
      records = got;
      return true;
    }
    answered = true;
    if (got.empty() && values == 0) return true; // the closing line
    records += got;
    records += '\n';
    if (!got.empty() || values == ni_line) {
      ++values;
    } else {
      values = 0;
    }
  }
  return answered;
}

long continuation_gap_ms(const Session& session) {
  return line_time(3, session.link.speed).count() + scheduling_room_ms;
}

void await_rest_of_answer(const Session& session, bool look) {
  if (!look && !answer_goes_on() && !input_waiting(session)) return;
  const long gap = continuation_gap_ms(session);
  const Clock::time_point until =
      Clock::now() + std::chrono::milliseconds(session.options.answer_timeout_ms);
  for (;;) {
    long quiet_left = gap - ms_since_answer_byte();
    if (quiet_left <= 0) {
      // Bytes the reader has not taken yet are no pause.
      if (!input_waiting(session)) return;
      quiet_left = 1;
    }
    const long left = ms_until(until);
    if (left <= 0 || !pause_ms(std::min(quiet_left, left))) return;
  }
}
