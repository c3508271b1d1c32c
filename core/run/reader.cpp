#include "run/reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/error_text.h"
#include "run/outcome.h"
#include "run/run_state.h"
#include "run/thread_start.h"

namespace {

constexpr short lost_events = POLLHUP | POLLERR | POLLNVAL;

void* run_reader(void* run) {
  read_serial(*static_cast<Run*>(run));
  return nullptr;
}

// Until the stop or a lost line: each byte handed to the protocol.
void read_bytes(Run& run) {
  const int port_fd = run.link.port_fd;
  pollfd watch[2] = {{port_fd, POLLIN, 0}, {run.stop.read_end, POLLIN, 0}};
  while (!stop_requested(run.stop)) {
    const unsigned flushed = run.writes.flushes.load();
    // Blocks until a byte, a hang-up or the stop (or, when the protocol asks, the line falls
    // quiet for a while): never spins, whatever VMIN the device has.
    const long quiet_ms = run.protocol.quiet_after_ms(run);
    const int ready = poll(watch, 2, static_cast<int>(quiet_ms));
    if (ready < 0) {
      if (errno == EINTR) continue;
      note_lost(run, error_text(errno));
      return;
    }
    if (ready == 0) {
      const TranscriptHold hold = hold_transcript(run.transcript);
      run.protocol.line_quiet(run);
      continue;
    }
    if (watch[1].revents != 0) return;
    if ((watch[0].revents & POLLNVAL) != 0) {
      note_lost(run, error_text(EBADF));
      return;
    }
    // Read, shown and taken in one step that the writer's write and echo cannot cut into: a
    // byte is before the writer's line or after it, on the transcript and as an answer alike.
    const TranscriptHold hold = hold_transcript(run.transcript);
    // The writer flushed the input since the poll: what the poll saw is gone.
    if (run.writes.flushes.load() != flushed) continue;
    char byte = 0;
    const ssize_t got = read(port_fd, &byte, 1);
    if (got == 1) {
      run.protocol.take_byte(run, byte);
    } else if (got == 0) {
      note_lost(run, "the device hung up");
      return;
    } else if ((errno != EINTR && errno != EAGAIN) || (watch[0].revents & lost_events) != 0) {
      note_lost(run, error_text(errno));
      return;
    }
  }
}

} // namespace

void read_serial(Run& run) {
  read_bytes(run);
  run.protocol.end_input(run);
}

bool start_reader(Run& run) {
  if (start_thread(&run.reader.thread, run_reader, &run) != 0) {
    std::fputs("Cannot create thread1 , exiting \n ", stdout);
    return false;
  }
  run.reader.started = true;
  return true;
}

void join_reader(Run& run) {
  if (run.reader.started) pthread_join(run.reader.thread, nullptr);
  run.reader.started = false;
}
