#include "command_mode.h"

#include <algorithm>
#include <string>

#include "answers.h"
#include "discovery_time.h"
#include "echoed_write.h"
#include "line_writer.h"
#include "long_answers.h"
#include "order_kind.h"
#include "outcome.h"
#include "pause.h"
#include "signals.h"
#include "speed_search.h"
#include "speeds.h"
#include "stop_signal.h"
#include "transcript.h"

namespace {

// How far the module is into command mode, as the writer knows it; only the writer uses it.
struct Entry {
  bool plus_sent = false; ///< "+++" went out: the module is in command mode or may enter it
  bool entered = false;   ///< it answered "OK", or the guard time passed
};
Entry entry;

constexpr std::string_view atcn = "atcn\r\n";

void report_silence(const Session& session) {
  show_message("No answer from the module on " + std::string(session.link.path) + " at " +
               std::to_string(rate_of(session.link.speed)) + " bit/s\n");
}

// The answer to `line`, just written, into `reply`: its first line, or a discovery's records.
// An answer that goes on is waited out first, so that its rest is nobody's answer. An ERROR is
// noted and the run goes on; no answer within the timeout is noted as silence (a stop is none).
bool await_reply(const Session& session, std::string_view line, std::string* reply) {
  const AnswerKind kind = answer_kind(line);
  std::string answer;
  bool answered = false;
  if (kind == AnswerKind::discovery) {
    answered = await_discovery(session, line, answer);
  } else if (await_answer(answer, session.options.answer_timeout_ms)) {
    answered = true;
    // "OK" and "ERROR" are whole answers; a value of the module's own is one line.
    const bool whole = answer == "OK" || answer == "ERROR" || kind == AnswerKind::one_line;
    await_rest_of_answer(session, !whole);
  }
  if (!answered) {
    if (!stop_requested()) note_silence();
    return false;
  }
  if (answer == "ERROR") note_error_answer();
  note_discovery_time(line, answer);
  if (reply != nullptr) *reply = std::move(answer);
  return true;
}

// After a signal: a byte inside the guard time after "+++" would cancel the entry and go out
// over the air as data, and the module would enter command mode a moment later all the same.
// So atcn waits for the rest of that time, cut short only by a second signal. Its answer is
// not awaited, but atcn is given its time on the line and the pacing delay to reach the module
// before the line's settings are put back: bytes still on their way would go out at the speed
// the line had before the tool.
void leave_after_signal(const Session& session, std::string_view echo) {
  if (!entry.entered) {
    const long rest = guard_time_ms - ms_since_last_write();
    if (rest > 0) sleep_ms(rest);
  }
  if (write_echoed(session, atcn, echo)) {
    sleep_ms(line_time(atcn.size(), session.link.speed).count() + pacing_ms);
  }
}

// Speed mode auto in command mode: "+++" at each speed. The module takes it only after a
// guard time of silence. Each try waits at least that long for its "OK", and flushes what came
// before it: a late "OK" to the try before is never taken for this one's.
bool try_plus_here(const Session& session) {
  const long quiet = guard_time_ms - ms_since_last_write();
  if (quiet > 0 && !pause_ms(quiet)) return false;
  return try_plus(session);
}

} // namespace

long plus_wait_ms(const RunOptions& options) {
  return std::max(options.answer_timeout_ms, guard_time_ms + ok_margin_ms);
}

bool try_plus(const Session& session) {
  if (!write_plus(session)) return false;
  entry.plus_sent = true;
  entry.entered = await_ok(plus_wait_ms(session.options));
  return entry.entered;
}

bool enter_command_mode(const Session& session) {
  // A signal before "+++": nothing has been sent, and nothing will be.
  if (stop_requested()) return false;
  if (session.options.auto_speed) return search_module_speed(session, try_plus_here);
  if (!session.options.wait_for_answers) {
    if (!write_plus(session)) return false;
    entry.plus_sent = true;
    entry.entered = pause_ms(guard_time_ms);
    return entry.entered;
  }
  if (try_plus(session)) return true;
  // The "+++" came inside the module's guard time and was plain data to it.
  if (!stop_requested() && pause_ms(std::max(0L, guard_time_ms - ms_since_last_write())) &&
      try_plus(session)) {
    return true;
  }
  if (!stop_requested()) note_silence();
  return false;
}

bool send_command(const Session& session, std::string_view line, std::string_view echo,
                  std::string* reply) {
  if (!write_echoed(session, line, echo)) return false;
  return session.options.wait_for_answers ? await_reply(session, line, reply) : pause_ms(pacing_ms);
}

bool leave_command_mode(const Session& session, std::string_view echo) {
  // Never in command mode, and nothing to leave.
  if (!entry.plus_sent || no_module_found() || line_lost()) return false;
  if (caught_signal() != 0) {
    leave_after_signal(session, echo);
    return false;
  }
  if (!write_echoed(session, atcn, echo)) return false;
  // atcn's answer, unless an earlier line found the module silent already.
  const bool answered = !session.options.wait_for_answers ||
                        (!silence_noted() && await_reply(session, atcn, nullptr));
  if (silence_noted()) report_silence(session);
  return answered && !silence_noted();
}
