#include "tool/run.h"

#include <algorithm>
#include <cstdio>

#include "base/error_text.h"
#include "base/exit_status.h"
#include "run/run_loop.h"
#include "run/run_state.h"
#include "run/signals.h"

namespace {

// Whether the run goes on after an answer: not once the module fell silent, the line was
// lost or the stop came.
bool goes_on(const Run& run) {
  return !stop_requested(run.stop) && !run.outcome.silent && !run.outcome.lost;
}

// Whether `lines` go to more than one module: their requests may then be in flight at once.
bool several_targets(const std::vector<ToolLine>& lines) {
  return std::any_of(lines.begin(), lines.end(), [&](const ToolLine& line) {
    return !same_target(line.request.target, lines.front().request.target);
  });
}

// The session: its opening, each line in turn, its close with "atcn" shown as `atcn_echo`.
// Returns whether the session was closed cleanly.
bool send_lines(Run& run, RunResult& result, const FollowUp& follow_up,
                std::string_view atcn_echo) {
  if (run.protocol.open(run)) {
    // A signal stops the sending; the line that was under way is the last.
    for (std::size_t i = 0; !stop_requested(run.stop); ++i) {
      if (i == result.lines.size()) {
        if (!follow_up) break;
        std::vector<ToolLine> more = follow_up(result.answers);
        if (more.empty()) break;
        const bool at_once = run.protocol.exchange_many != nullptr && several_targets(more);
        for (ToolLine& line : more)
          result.lines.push_back(std::move(line));
        result.answers.resize(result.lines.size());
        if (at_once) {
          const std::span<const ToolLine> batch(
              result.lines.begin() + static_cast<std::ptrdiff_t>(i), result.lines.end());
          run.protocol.exchange_many(run, batch, std::span<Answer>(result.answers).subspan(i));
          result.reached = result.lines.size();
          i = result.lines.size() - 1;
          if (!goes_on(run)) break;
          continue;
        }
      }
      const ToolLine& line = result.lines[i];
      result.reached = i + 1;
      if (!line.refusal.empty()) {
        // The refusal is an error line: --quiet keeps it.
        (run.transcript.quiet ? show_message : show)(run.transcript, line.refusal);
        result.answers[i].status = AnswerStatus::refused;
        continue;
      }
      result.answers[i] = run.protocol.exchange(run, line);
      if (!goes_on(run)) break;
    }
  }
  return run.protocol.close(run, atcn_echo);
}

// A line that goes as "atcn" goes out is lost before the end of the run: it is looked at for
// a hang-up until the pacing's look after the last write is over, and at least once.
void look_for_hang_up(Run& run, Time until) {
  hold_until(run, std::max(until, after_ms(run.writes.last_write, run.pacing.hang_up_look_ms)),
             HangUp::noted);
}

// The end of a run that shows no "atcn": at the first look, on the pacing's grid from the
// start (the fixed-delay run's looks for its stop every 500 ms), that comes once the stop was
// seen, but not before the session is closed; or at once.
Time end_on_grid(const Run& run, Time started) {
  const Time now = run.clock.now();
  const long grid = run.pacing.end_grid_ms;
  if (grid <= 0) return now;
  const long since = std::max(0L, ms_between(started, std::min(run.stop.seen_at, now)));
  return std::max(now, after_ms(started, (since + grid - 1) / grid * grid));
}

// rfsend's end once "atcn" is shown and its answer let in: with fixed delays a hold before it.
void end_with_atcn(Run& run, RunResult& result) {
  request_stop(run.stop);
  run.protocol.end_input(run);
  look_for_hang_up(run, run.clock.now());
  result.status = run_status(run, result.answers);
  if (result.status == exit_completed && run.pacing.atcn_hold_ms > 0) {
    hold_until(run, after_ms(run.clock.now(), run.pacing.atcn_hold_ms), HangUp::ignored);
    result.status = run_status(run, result.answers); // a signal meanwhile is the status
  }
}

// What the stop pipe is for: a run cannot start without it.
bool run_can_start(const Run& run) {
  if (run.stop.error == 0) return true;
  std::fprintf(stderr, "Unable to start - %s\n", error_text(run.stop.error));
  return false;
}

} // namespace

RunResult run_tool(SerialLink& link, const RunOptions& options, std::vector<ToolLine> lines,
                   AtcnEcho atcn, const FollowUp& follow_up) {
  Run run(link, options);
  return run_lines(run, std::move(lines), atcn, follow_up);
}

RunResult run_lines(Run& run, std::vector<ToolLine> lines, AtcnEcho atcn,
                    const FollowUp& follow_up) {
  SerialLink& link = run.link;
  run.transcript.quiet = run.options.verbosity == Verbosity::quiet;
  RunResult result;
  result.lines = std::move(lines);
  result.answers.resize(result.lines.size());
  if (!run_can_start(run)) {
    result.status = exit_port_failure;
    return result;
  }
  // From here a signal wakes this run, and a second one puts the line back.
  wake_on_signal(run.stop.write_end);
  restore_on_second_signal(link.port_fd, link.found_settings);
  const Time started = run.clock.now();
  if (atcn == AtcnEcho::shown) {
    const bool closed = send_lines(run, result, follow_up, "atcn\n");
    if (closed && run.pacing.atcn_answer_ms > 0) pause_ms(run, run.pacing.atcn_answer_ms);
    end_with_atcn(run, result);
  } else {
    send_lines(run, result, follow_up, "");
    request_stop(run.stop);
    run.protocol.end_input(run);
    look_for_hang_up(run, end_on_grid(run, started));
    result.status = run_status(run, result.answers);
  }
  wake_on_signal(-1);
  // After a signal, the line's settings go back as they were found before the tool ends.
  if (caught_signal() != 0) restore_serial_link(link);
  // Only then the wait for a terminal that is behind: it is bounded, and the line is safe.
  finish_transcript(run);
  return result;
}
