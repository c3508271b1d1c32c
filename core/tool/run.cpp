#include "tool/run.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <cstdio>
#include <span>

#include "api/api_state.h"
#include "base/error_text.h"
#include "base/exit_status.h"
#include "catalog/catalog.h"
#include "catalog/line_groups.h"
#include "catalog/order.h"
#include "command_mode/guard_time.h"
#include "line/line_memory.h"
#include "run/run_loop.h"
#include "run/run_state.h"
#include "run/signals.h"

namespace {

// Whether the run goes on after an answer: not once the module fell silent, the line was
// lost or the stop came.
bool goes_on(const Run& run) {
  return !stop_requested(run.stop) && !run.outcome.silent && !run.outcome.lost;
}

// The exit status, from every answer of the run, those of its groups included.
int status_of(const Run& run, const RunResult& result) {
  return run_status(run, result.answers,
                    result.groups ? std::span<const Answer>(result.groups->answers)
                                  : std::span<const Answer>());
}

// The lines of many modules: in flight at once where the protocol can, else one after another.
void exchange_groups(Run& run, LineGroups& groups) {
  if (run.protocol.exchange_many != nullptr) {
    run.protocol.exchange_many(run, groups);
    return;
  }
  for (std::size_t g = 0; g < groups.targets.size() && goes_on(run); ++g) {
    const std::vector<ToolLine> lines = group_lines(groups, g);
    for (std::size_t k = 0; k < lines.size() && goes_on(run); ++k) {
      if (!lines[k].heading.empty()) show_message(run.transcript, lines[k].heading + "\n");
      groups.answers[groups.first[g] + k] = run.protocol.exchange(run, lines[k]);
    }
  }
}

// Plain lines of a follow-up for several modules, sent as groups, a module's lines in flight
// beside the others' where the protocol can: each module's in order, under its first line's
// heading; each answer goes to its line. False when the lines are for one module only, or the
// protocol has one request in flight at a time.
bool exchange_as_groups(Run& run, std::span<const ToolLine> lines, std::span<Answer> answers) {
  if (run.protocol.exchange_many == nullptr) return false;
  std::vector<Target> targets;
  std::vector<std::vector<std::size_t>> members; // each target's lines, in order
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Target& target = lines[i].request.target;
    const auto found = std::find_if(targets.begin(), targets.end(),
                                    [&](const Target& t) { return same_target(t, target); });
    const auto g = static_cast<std::size_t>(found - targets.begin());
    if (found == targets.end()) {
      targets.push_back(target);
      members.emplace_back();
    }
    members[g].push_back(i);
  }
  if (targets.size() < 2) return false;
  std::vector<std::string> headings;
  headings.reserve(members.size());
  for (const std::vector<std::size_t>& group : members)
    headings.push_back(lines[group.front()].heading);
  const auto group_of = [&](const Target& target) {
    return static_cast<std::size_t>(
        std::find_if(targets.begin(), targets.end(),
                     [&](const Target& t) { return same_target(t, target); }) -
        targets.begin());
  };
  LineGroups groups = make_line_groups(targets, headings, [&](const Target& target) {
    std::vector<ToolLine> own;
    for (const std::size_t i : members[group_of(target)]) {
      own.push_back(lines[i]);
      own.back().heading.clear();
    }
    return own;
  });
  exchange_groups(run, groups);
  for (std::size_t g = 0; g < members.size(); ++g) {
    for (std::size_t k = 0; k < members[g].size(); ++k)
      answers[members[g][k]] = groups.answers[groups.first[g] + k];
  }
  return true;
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
        FollowUpLines more = follow_up(result.answers);
        if (more.groups) {
          // The last of the session: a network's nodes.
          result.groups = std::move(more.groups);
          exchange_groups(run, *result.groups);
          break;
        }
        if (more.lines.empty()) break;
        for (ToolLine& line : more.lines)
          result.lines.push_back(std::move(line));
        result.answers.resize(result.lines.size());
        const std::span<const ToolLine> added(result.lines.begin() + static_cast<std::ptrdiff_t>(i),
                                              result.lines.end());
        const std::span<Answer> their_answers(
            result.answers.begin() + static_cast<std::ptrdiff_t>(i), result.answers.end());
        if (exchange_as_groups(run, added, their_answers)) {
          i = result.lines.size() - 1;
          result.reached = result.lines.size();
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
      if (!line.heading.empty()) show(run.transcript, line.heading + "\n");
      result.answers[i] = run.protocol.exchange(run, line);
      note_guard_time(run, line.request, result.answers[i]);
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

// rfsend's end: "atcn" shown, its answer let in, and with fixed delays a hold before the end,
// whatever the status: a run that failed keeps the same time on the line, and shows the
// module's answer to atcn as any other does.
void end_with_atcn(Run& run, RunResult& result) {
  const bool atcn_sent = run.outcome.close_sent;
  if (atcn_sent && run.pacing.atcn_answer_ms > 0) pause_ms(run, run.pacing.atcn_answer_ms);
  request_stop(run.stop);
  run.protocol.end_input(run);
  look_for_hang_up(run, run.clock.now());
  result.status = status_of(run, result);
  if (atcn_sent && caught_signal() == 0 && !run.outcome.lost && run.pacing.atcn_hold_ms > 0) {
    hold_until(run, after_ms(run.clock.now(), run.pacing.atcn_hold_ms), HangUp::ignored);
    result.status = status_of(run, result); // a signal meanwhile is the status
  }
}

// Whether bytes wait in the line's input.
bool input_waiting(int port_fd) {
  pollfd input{port_fd, POLLIN, 0};
  return poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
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
  // The line's record: what the run before left of its time on this device, and what this
  // one leaves for the next.
  DeviceIdentity device;
  const bool device_known = device_identity(link.port_fd, device);
  RecalledLine recalled;
  if (device_known) {
    recalled = recall_line(device, line_memory_directories());
    take_line_memory(run, recalled);
    take_frame_memory(run, recalled);
  }
  // Bytes that came while the port still had the settings it was found with, echo on, went
  // back to the module as the host's own: the line was written until the tool set it up.
  if ((link.found_settings.c_lflag & ECHO) != 0 && input_waiting(link.port_fd)) {
    note_line_written_now(run);
  }
  RunResult result = run_lines(run, std::move(lines), atcn, follow_up);
  if (device_known && wrote_to_line(run)) {
    int queued = 0;
    if (ioctl(link.port_fd, TIOCOUTQ, &queued) != 0 || queued < 0) queued = 0;
    LineMemory memory = line_memory_of(run, static_cast<std::size_t>(queued));
    leave_frame_memory(run, recalled, memory);
    remember_line(device, memory, line_memory_directories());
  }
  return result;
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
    send_lines(run, result, follow_up,
               "at" + lower_letters(command_for(CommandUse::leave_command_mode)) + "\n");
    end_with_atcn(run, result);
  } else {
    send_lines(run, result, follow_up, "");
    request_stop(run.stop);
    run.protocol.end_input(run);
    look_for_hang_up(run, end_on_grid(run, started));
    result.status = status_of(run, result);
  }
  wake_on_signal(-1);
  // After a signal, the line's settings go back as they were found before the tool ends.
  if (caught_signal() != 0) restore_serial_link(link);
  // Only then the wait for a terminal that is behind: it is bounded, and the line is safe.
  end_progress(run.transcript);
  finish_transcript(run);
  return result;
}
