#include "run.h"

#include <poll.h>
#include <pthread.h>

#include <algorithm>
#include <cstdio>

#include "api_mode.h"
#include "command_mode.h"
#include "exit_status.h"
#include "line_writer.h"
#include "outcome.h"
#include "pause.h"
#include "reader.h"
#include "session.h"
#include "signals.h"
#include "stop_signal.h"
#include "thread_start.h"
#include "transcript.h"

namespace {

// How the lines reach the module and how their answers are recognised: AT command mode, or
// API mode's frames (--api).
struct Protocol {
  bool (*enter)(const Session& session);
  bool (*send)(const Session& session, const ToolLine& line, std::string* reply);
  bool (*leave)(const Session& session, std::string_view echo);
};

constexpr Protocol command_mode{
    enter_command_mode,
    [](const Session& session, const ToolLine& line, std::string* reply) {
      return send_command(session, line.bytes, line.echo, reply);
    },
    leave_command_mode};
constexpr Protocol api_mode{enter_api_mode, send_api_command, leave_api_mode};

// The writer's work, and where it leaves its results.
struct WriterJob {
  Session& session;
  const std::vector<ToolLine>& lines;
  RunResult& result;
  bool refused = false;
};

// The writer's sequence: command mode, each line in turn, "atcn" shown as `atcn_echo`.
// Returns whether command mode was left cleanly.
bool send_lines(WriterJob& job, std::string_view atcn_echo) {
  const Protocol& protocol = job.session.options.api_mode != 0 ? api_mode : command_mode;
  if (protocol.enter(job.session)) {
    // A signal stops the sending; the line that was under way is the last.
    for (std::size_t i = 0; i < job.lines.size() && !stop_requested(); ++i) {
      const ToolLine& line = job.lines[i];
      job.result.reached = i + 1;
      if (!line.refusal.empty()) {
        show(line.refusal);
        job.refused = true;
        continue;
      }
      std::string reply;
      if (!protocol.send(job.session, line, &reply)) break;
      job.result.replies[i] = std::move(reply);
    }
  }
  return protocol.leave(job.session, atcn_echo);
}

void* run_writer(void* job) {
  send_lines(*static_cast<WriterJob*>(job), "");
  request_stop();
  return nullptr;
}

// A line that goes as "atcn" goes out is lost before the end of the run, whichever thread
// wrote it: the reader stops at the stop, so look for the hang-up once more, until the
// pacing delay after the last write is over (with --wait, atcn's answer came already).
void look_for_hang_up(const Session& session) {
  if (line_lost() || caught_signal() != 0) return;
  const long left =
      session.options.wait_for_answers ? 0 : std::max(0L, pacing_ms - ms_since_last_write());
  pollfd line{session.link.port_fd, 0, 0};
  if (poll(&line, 1, static_cast<int>(left)) > 0 && (line.revents & (POLLHUP | POLLERR)) != 0) {
    note_lost(session.link.path, "the device hung up");
  }
}

// After a signal, the line's settings go back as they were found before the tool ends.
void restore_line_after_signal(const SerialLink& link) {
  if (caught_signal() != 0) restore_serial_link(link);
}

// The writer-thread form: main waits while the writer sends.
void run_in_writer_thread(WriterJob& job) {
  pthread_t writer_thread{};
  if (start_thread(&writer_thread, run_writer, &job) != 0) {
    std::fputs("Cannot create thread2 , exiting \n ", stdout);
    request_stop();
    join_reader();
    job.result.status = exit_port_failure;
    return;
  }
  wait_for_end(job.session.options);
  pthread_join(writer_thread, nullptr);
  join_reader();
  look_for_hang_up(job.session);
  job.result.status = outcome_status();
}

// The inline form: main sends, shows "atcn", and lets its answer arrive before the end.
void run_in_main(WriterJob& job) {
  const bool fixed_delays = !job.session.options.wait_for_answers;
  if (send_lines(job, "atcn\n") && fixed_delays) sleep_ms(pacing_ms);
  request_stop();
  join_reader();
  look_for_hang_up(job.session);
  job.result.status = outcome_status();
  if (job.result.status == exit_completed && fixed_delays) {
    sleep_ms(end_poll_ms);
    job.result.status = outcome_status(); // a signal meanwhile is the status
  }
}

} // namespace

void wait_for_end(const RunOptions& options) {
  if (options.wait_for_answers) {
    // Answer-driven runs end the moment the writer is done.
    pollfd stop{stop_fd(), POLLIN, 0};
    while (!stop_requested())
      poll(&stop, 1, -1);
    return;
  }
  while (!stop_requested())
    sleep_ms(end_poll_ms);
}

RunResult run_tool(SerialLink& link, const RunOptions& options, const std::vector<ToolLine>& lines,
                   Writer writer) {
  Session session{link, options};
  RunResult result;
  result.replies.resize(lines.size());
  if (!start_reader(session)) {
    result.status = exit_port_failure;
    return result;
  }
  // From here on a signal stops the run through the stop signal, which exists now.
  catch_signals();
  WriterJob job{session, lines, result};
  if (writer == Writer::thread) {
    run_in_writer_thread(job);
  } else {
    run_in_main(job);
  }
  restore_line_after_signal(link);
  if (result.status == exit_completed && job.refused) result.status = exit_refused;
  return result;
}
