#include "run/echoed_write.h"

#include <sys/ioctl.h>

#include "run/answers.h"
#include "run/line_writer.h"
#include "run/pause.h"
#include "run/run_state.h"

namespace {

// How long the writer lets the reader take the bytes waiting on the line, in 1 ms looks.
constexpr int catch_up_looks = 100;

// The transcript, held once the reader has taken every byte that came before this moment: a
// module that answered twice sends its second answer with the first.
TranscriptHold hold_after_reader(Run& run) {
  TranscriptHold hold = hold_transcript(run.transcript);
  if (run.options.wait_for_answers) let_reader_catch_up(run, {}, &hold);
  return hold;
}

bool write_and_show(Run& run, std::string_view line, std::string_view echo) {
  if (!write_line(run, line)) return false;
  show(run.transcript, echo);
  return true;
}

} // namespace

bool write_echoed(Run& run, std::string_view line, std::string_view echo) {
  // cppcheck-suppress unreadVariable ; the hold is kept for its scope
  const TranscriptHold hold = hold_after_reader(run);
  if (run.options.wait_for_answers) drop_answers(run.answers);
  return write_and_show(run, line, echo);
}

bool write_plus(Run& run) {
  // cppcheck-suppress unreadVariable ; the hold is kept for its scope
  const TranscriptHold hold = hold_transcript(run.transcript);
  if (run.options.wait_for_answers) {
    flush_input(run);
    start_answer_line(run.answers);
  }
  return write_and_show(run, "+++", "+++\n");
}

bool write_frame(Run& run, std::string_view frame, bool fresh_start, bool drop_earlier) {
  // cppcheck-suppress unreadVariable ; the hold is kept for its scope
  const TranscriptHold hold = hold_transcript(run.transcript);
  if (fresh_start) flush_input(run);
  if (drop_earlier) drop_answers(run.answers);
  return write_line(run, frame);
}

void let_reader_catch_up(Run& run, const std::function<bool()>& done, TranscriptHold* hold) {
  for (int look = 0; look < catch_up_looks && input_waiting(run) && !stop_requested(run.stop) &&
                     !(done && done());
       ++look) {
    if (hold != nullptr) hold->unlock();
    sleep_ms(1);
    if (hold != nullptr) hold->lock();
  }
  // The reader reads a byte and takes it under the transcript's hold: once the line holds
  // nothing more, the last byte it read is taken too when the hold can be had.
  if (hold == nullptr) {
    // cppcheck-suppress unreadVariable ; held only to wait for the reader's step
    const TranscriptHold reader_done = hold_transcript(run.transcript);
  }
}

bool input_waiting(const Run& run) {
  int waiting = 0;
  return ioctl(run.link.port_fd, FIONREAD, &waiting) == 0 && waiting > 0;
}
