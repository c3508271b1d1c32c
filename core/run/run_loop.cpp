#include "run/run_loop.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/error_text.h"
#include "run/outcome.h"
#include "run/run_state.h"
#include "run/signals.h"

namespace {

// The most one read takes: a module's answers are a few bytes, a discovery's some hundreds.
constexpr std::size_t chunk_size = 1024;
// take_waiting()'s bound, in chunks.
constexpr int waiting_chunks = 64;

void read_chunk(Run& run, const Ready& ready) {
  char buffer[chunk_size];
  const Transfer got = run.line.read(buffer);
  if (got.error == 0 && got.bytes > 0) {
    run.input.last_byte = run.input.quiet_since = run.clock.now();
    run.input.chunk_from = run.input.unseen_unread ? run.input.unseen_from : run.input.last_byte;
    run.input.unseen_unread = false;
    run.protocol.take_bytes(run, std::string_view(buffer, got.bytes));
  } else if (got.error == 0 || (got.error == EIO && ready.line_lost)) {
    // A pseudo-terminal whose other side closed, or an adapter pulled out, fails its reads
    // with EIO once it has said so: a hang-up, whichever of the two the read comes to first.
    note_lost(run, "the device hung up");
  } else if ((got.error != EINTR && got.error != EAGAIN) || ready.line_lost) {
    note_lost(run, error_text(got.error));
  }
}

// Acts on what woke the wait.
void serve(Run& run, const Ready& ready) {
  if (ready.error != 0 && ready.error != EINTR) {
    note_lost(run, error_text(ready.error));
    return;
  }
  if (ready.terminal) write_transcript(run.transcript);
  if (ready.stop) {
    if (signals_held()) {
      // The signal waits for the step that holds it: the wake is taken, and said once.
      char bytes[16];
      while (read(run.stop.read_end, bytes, sizeof bytes) > 0) {
      }
      if (const char* message = take_held_message()) show_message(run.transcript, message);
    } else {
      request_stop(run.stop);
    }
  }
  if (ready.bad_line) {
    note_lost(run, error_text(EBADF));
    return;
  }
  if (ready.line_input && !stop_requested(run.stop)) read_chunk(run, ready);
}

// The line's wait, begun at `looked`, and what it tells of time the run did not see. Every
// wait of the run goes through here: a continue that another wait took would be lost.
Ready wait_on_line(Run& run, const Watch& watch, Time looked) {
  const Ready ready = run.line.wait(watch);
  const Time now = run.clock.now();
  const bool overslept = watch.deadline != Time::max() && watch.deadline > looked &&
                         now > after_ms(watch.deadline, unseen_after_ms);
  if (ready.continued || overslept) {
    run.input.unseen_from = looked;
    run.input.unseen_until = now;
    run.input.unseen_unread = true;
  }
  return ready;
}

// When the protocol wants to hear of a quiet line (a frame whose bytes stopped coming).
Time quiet_at(const Run& run) {
  const long quiet_ms = run.protocol.quiet_after_ms(run);
  return quiet_ms < 0 ? Time::max() : after_ms(run.input.quiet_since, quiet_ms);
}

} // namespace

bool run_until(Run& run, Time deadline, const std::function<bool()>& done) {
  for (;;) {
    if (done && done()) return true;
    const Time now = run.clock.now();
    if (stop_requested(run.stop)) {
      run.stop.seen_at = std::min(run.stop.seen_at, now);
      return false;
    }
    const Time quiet = quiet_at(run);
    if (quiet <= now) {
      run.protocol.line_quiet(run);
      run.input.quiet_since = now;
      continue;
    }
    if (deadline <= now) {
      take_waiting(run);
      return done && !stop_requested(run.stop) && done();
    }
    // Bytes that came a moment ago are followed by more: they gather while the loop waits.
    const Time gathered = after_ms(run.input.last_byte, run.pacing.gather_ms);
    const bool gathering = gathered > now;
    Watch watch;
    watch.line = gathering ? LineWatch::none : LineWatch::input;
    watch.stop_fd = run.stop.read_end;
    watch.terminal_fd = transcript_waiting_fd(run.transcript);
    watch.deadline = std::min({deadline, quiet, gathering ? gathered : Time::max()});
    serve(run, wait_on_line(run, watch, now));
  }
}

bool pause_ms(Run& run, long ms) {
  run_until(run, after_ms(run.clock.now(), ms));
  return !stop_requested(run.stop);
}

void take_waiting(Run& run) {
  for (int chunk = 0; chunk < waiting_chunks && !stop_requested(run.stop); ++chunk) {
    Watch watch;
    watch.line = LineWatch::input;
    watch.stop_fd = run.stop.read_end;
    watch.deadline = Time::min(); // no wait: what is there now
    const Ready ready = wait_on_line(run, watch, run.clock.now());
    if (!ready.line_input && !ready.stop && !ready.bad_line && ready.error == 0) return;
    serve(run, ready);
  }
}

void hold_until(Run& run, Time deadline, HangUp hang_up) {
  // The line is looked at once even when the deadline has passed already.
  for (bool first = true; first || run.clock.now() < deadline; first = false) {
    Watch watch;
    const bool look = hang_up == HangUp::noted && !run.outcome.lost && caught_signal() == 0;
    watch.line = look ? LineWatch::hang_up : LineWatch::none;
    watch.terminal_fd = transcript_waiting_fd(run.transcript);
    watch.deadline = deadline;
    const Ready ready = wait_on_line(run, watch, run.clock.now());
    if (ready.terminal) write_transcript(run.transcript);
    if (look && ready.line_lost) note_lost(run, "the device hung up");
  }
}

int write_before(Run& run, std::string_view bytes, Time deadline) {
  while (!bytes.empty()) {
    const Transfer put = run.line.write(bytes);
    if (put.error == 0) {
      bytes.remove_prefix(put.bytes);
      continue;
    }
    if (put.error == EINTR) continue;
    if (put.error != EAGAIN) return put.error;
    if (deadline <= run.clock.now()) return ETIMEDOUT;
    // The line's input waits meanwhile: a byte read now would show before the line's echo.
    Watch watch;
    watch.line = LineWatch::output;
    watch.terminal_fd = transcript_waiting_fd(run.transcript);
    watch.deadline = deadline;
    const Ready ready = wait_on_line(run, watch, run.clock.now());
    if (ready.terminal) write_transcript(run.transcript);
    // A hang-up or an error shows in the next write's errno.
  }
  return 0;
}

void finish_transcript(Run& run) {
  const Time end_by = run.clock.now() + transcript_end_wait;
  for (Time now = run.clock.now(); transcript_waiting_fd(run.transcript) >= 0 && now < end_by;
       now = run.clock.now()) {
    Watch watch;
    watch.terminal_fd = transcript_waiting_fd(run.transcript);
    watch.deadline = end_by;
    if (wait_on_line(run, watch, now).terminal) write_transcript(run.transcript);
  }
  drop_transcript_rest(run.transcript);
}

bool unseen_since(const LineInput& input, Time since) { return input.unseen_until > since; }

long ms_since_line_input(const Run& run) {
  return static_cast<long>(
      std::chrono::duration_cast<Milliseconds>(run.clock.now() - run.input.last_byte).count());
}
