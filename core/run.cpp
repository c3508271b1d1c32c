#include "run.h"

#include <poll.h>
#include <pthread.h>

#include <cstdio>

#include "command_mode.h"
#include "exit_status.h"
#include "outcome.h"
#include "pause.h"
#include "reader.h"
#include "session.h"
#include "stop_signal.h"
#include "thread_start.h"
#include "transcript.h"

namespace {

// How the lines reach the module; API mode will be a second row of the same shape.
struct Protocol {
  bool (*enter)(const Session& session);
  bool (*send)(const Session& session, std::string_view line, std::string_view echo,
               std::string* reply);
  bool (*leave)(const Session& session, std::string_view echo);
};

constexpr Protocol command_mode{enter_command_mode, send_command, leave_command_mode};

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
  const Protocol& protocol = command_mode;
  if (protocol.enter(job.session)) {
    for (std::size_t i = 0; i < job.lines.size(); ++i) {
      const ToolLine& line = job.lines[i];
      job.result.reached = i + 1;
      if (!line.refusal.empty()) {
        show(line.refusal);
        job.refused = true;
        continue;
      }
      std::string reply;
      if (!protocol.send(job.session, line.bytes, line.echo, &reply)) break;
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
  job.result.status = outcome_status();
}

// The inline form: main sends, shows "atcn", and lets its answer arrive before the end.
void run_in_main(WriterJob& job) {
  const bool fixed_delays = !job.session.options.wait_for_answers;
  if (send_lines(job, "atcn\n") && fixed_delays) sleep_ms(pacing_ms);
  request_stop();
  join_reader();
  job.result.status = outcome_status();
  if (job.result.status == exit_completed && fixed_delays) sleep_ms(end_poll_ms);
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
  WriterJob job{session, lines, result};
  if (writer == Writer::thread) {
    run_in_writer_thread(job);
  } else {
    run_in_main(job);
  }
  if (result.status == exit_completed && job.refused) result.status = exit_refused;
  return result;
}
