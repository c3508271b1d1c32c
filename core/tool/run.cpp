#include "tool/run.h"

#include <poll.h>
#include <pthread.h>

#include <algorithm>
#include <cstdio>

#include "base/error_text.h"
#include "base/exit_status.h"
#include "command_mode/command_mode.h"
#include "command_mode/guard_time.h"
#include "run/line_writer.h"
#include "run/pause.h"
#include "run/run_state.h"
#include "run/signals.h"
#include "run/thread_start.h"

namespace {

// The writer's work, and where it leaves its results.
struct WriterJob {
  Run& run;
  RunResult& result;
  const FollowUp& follow_up;
};

// Whether the run goes on after an answer: not once the module fell silent, the line was
// lost or the stop came.
bool goes_on(const Run& run) {
  return !stop_requested(run.stop) && !run.outcome.silent.load() && !run.outcome.lost.load();
}

// Whether `lines` go to more than one module: their requests may then be in flight at once.
bool several_targets(const std::vector<ToolLine>& lines) {
  return std::any_of(lines.begin(), lines.end(), [&](const ToolLine& line) {
    return !same_target(line.request.target, lines.front().request.target);
  });
}

// The writer's sequence: the session, each line in turn, its close with "atcn" shown as
// `atcn_echo`. Returns whether the session was closed cleanly.
bool send_lines(WriterJob& job, std::string_view atcn_echo) {
  Run& run = job.run;
  if (run.protocol.open(run)) {
    RunResult& result = job.result;
    // A signal stops the sending; the line that was under way is the last.
    for (std::size_t i = 0; !stop_requested(run.stop); ++i) {
      if (i == result.lines.size()) {
        if (!job.follow_up) break;
        std::vector<ToolLine> more = job.follow_up(result.answers);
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
        show(run.transcript, line.refusal);
        result.answers[i].status = AnswerStatus::refused;
        continue;
      }
      result.answers[i] = run.protocol.exchange(run, line);
      note_guard_time(run, line.request, result.answers[i]);
      if (!goes_on(run)) break;
    }
  }
  return run.protocol.close(run, atcn_echo);
}

void* run_writer(void* job) {
  WriterJob& writer = *static_cast<WriterJob*>(job);
  send_lines(writer, "");
  request_stop(writer.run.stop);
  return nullptr;
}

// The main thread's wait for the stop: looks, then every 500 ms (answer-driven runs wake at
// once).
void wait_for_end(Run& run) {
  if (run.options.wait_for_answers) {
    pollfd stop{run.stop.read_end, POLLIN, 0};
    while (!stop_requested(run.stop))
      poll(&stop, 1, -1);
    return;
  }
  while (!stop_requested(run.stop))
    sleep_ms(end_poll_ms);
}

// A line that goes as "atcn" goes out is lost before the end of the run, whichever thread
// wrote it: the reader stops at the stop, so look for the hang-up once more, until the
// pacing delay after the last write is over (with --wait, atcn's answer came already).
void look_for_hang_up(Run& run) {
  if (run.outcome.lost.load() || caught_signal() != 0) return;
  const long left =
      run.options.wait_for_answers ? 0 : std::max(0L, pacing_ms - ms_since_last_write(run));
  pollfd line{run.link.port_fd, 0, 0};
  if (poll(&line, 1, static_cast<int>(left)) > 0 && (line.revents & (POLLHUP | POLLERR)) != 0) {
    note_lost(run, "the device hung up");
  }
}

// The writer-thread form: main waits while the writer sends.
void run_in_writer_thread(WriterJob& job) {
  Run& run = job.run;
  pthread_t writer_thread{};
  if (start_thread(&writer_thread, run_writer, &job) != 0) {
    std::fputs("Cannot create thread2 , exiting \n ", stdout);
    request_stop(run.stop);
    join_reader(run);
    job.result.status = exit_port_failure;
    return;
  }
  wait_for_end(run);
  pthread_join(writer_thread, nullptr);
  join_reader(run);
  look_for_hang_up(run);
  job.result.status = run_status(run, job.result.answers);
}

// The inline form: main sends, shows "atcn", and lets its answer arrive before the end. With
// fixed delays, once atcn went out, 50 ms for its answer to show and 500 ms more, whatever the
// status: the module's answer to atcn, and the line's time, are the same for a run that
// failed.
void run_in_main(WriterJob& job) {
  Run& run = job.run;
  send_lines(job, "atcn\n");
  const bool closing_delays = !run.options.wait_for_answers && run.command_mode.atcn_sent;
  if (closing_delays) sleep_ms(pacing_ms);
  request_stop(run.stop);
  join_reader(run);
  look_for_hang_up(run);
  job.result.status = run_status(run, job.result.answers);
  if (closing_delays && caught_signal() == 0) {
    sleep_ms(end_poll_ms);
    job.result.status = run_status(run, job.result.answers); // a signal meanwhile is the status
  }
}

// The descriptors a run needs beyond the line; false, after saying why, when there are none.
bool run_can_start(const Run& run) {
  const int error = run.stop.error != 0 ? run.stop.error : run.answers.error;
  if (error == 0) return true;
  std::fprintf(stderr, "Unable to start - %s\n", error_text(error));
  return false;
}

} // namespace

RunResult run_tool(SerialLink& link, const RunOptions& options, std::vector<ToolLine> lines,
                   Writer writer, const FollowUp& follow_up) {
  Run run(link, options);
  return run_lines(run, std::move(lines), writer, follow_up);
}

RunResult run_lines(Run& run, std::vector<ToolLine> lines, Writer writer,
                    const FollowUp& follow_up) {
  SerialLink& link = run.link;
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
  start_transcript(run.transcript);
  recall_line_state(run);
  if (!start_reader(run)) {
    end_transcript(run.transcript);
    result.status = exit_port_failure;
    return result;
  }
  WriterJob job{run, result, follow_up};
  if (writer == Writer::thread) {
    run_in_writer_thread(job);
  } else {
    run_in_main(job);
  }
  remember_line_state(run);
  wake_on_signal(-1);
  // After a signal, the line's settings go back as they were found before the tool ends.
  if (caught_signal() != 0) restore_serial_link(link);
  // Only then the wait for a terminal that is behind: it is bounded, and the line is safe.
  end_transcript(run.transcript);
  return result;
}
