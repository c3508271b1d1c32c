/*
 * Takes the module through an AT session: "+++" to enter, then command lines, then atcn to leave.
 * With wait_for_answers each step ends at the module's answer or the timeout; otherwise it ends
 * after a fixed delay, and silence shows only if it was noted elsewhere.
 */
#include "command_mode.h"

#include <cstdio>

#include "answers.h"
#include "line_writer.h"
#include "outcome.h"
#include "pause.h"
#include "speed_search.h"
#include "speeds.h"
#include "transcript.h"

namespace {

void report_silence(const Session& session) {
  std::fprintf(stderr, "No answer from the module on %s at %d bit/s\n", session.link.path,
               rate_of(session.link.speed));
}

} // namespace

bool enter_command_mode(const Session& session) {
  if (session.options.auto_speed) return find_module_speed(session, guard_time_ms);
  drop_answers();
  if (!write_line(session, "+++")) return false;
  show("+++\n");
  return session.options.wait_for_answers ? await_ok(session.options.answer_timeout_ms)
                                          : pause_ms(guard_time_ms);
}

bool send_command(const Session& session, std::string_view line, std::string_view echo,
                  std::string* reply) {
  const bool wait = session.options.wait_for_answers;
  // A late answer to an earlier line must not pass for this one's. Without waiting, `reply` is
  // left untouched.
  if (wait) drop_answers();
  if (!write_line(session, line)) return false;
  show(echo);
  return wait ? await_reply(session.options.answer_timeout_ms, reply) : pause_ms(pacing_ms);
}

bool leave_command_mode(const Session& session, std::string_view echo) {
  // Never in command mode, and nothing to leave.
  if (no_module_found()) return false;
  const bool wait = session.options.wait_for_answers;
  if (wait) drop_answers();
  if (!write_line(session, "atcn\r\n")) return false;
  show(echo);
  // Silence noted earlier is tested first, so a module already known to be silent does not cost
  // another full timeout.
  if (silence_noted() || (wait && !await_ok(session.options.answer_timeout_ms))) {
    report_silence(session);
    return false;
  }
  return true;
}
