#include "echoed_write.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <atomic>

#include "answers.h"
#include "line_writer.h"
#include "pause.h"
#include "stop_signal.h"
#include "transcript.h"

namespace {

// How long the writer lets the reader take the bytes waiting on the line, in 1 ms looks: a
// module that answered twice sends its second answer with the first. A line that never falls
// quiet (radio data) does not hold the run up for longer.
constexpr int catch_up_looks = 100;

std::atomic<unsigned> flushes{0};

// The transcript, held once the reader has taken every byte that came before this moment.
TranscriptHold hold_after_reader(const Session& session) {
  TranscriptHold hold = hold_transcript();
  if (!session.options.wait_for_answers || stop_requested()) return hold;
  for (int look = 0; look < catch_up_looks && input_waiting(session); ++look) {
    hold.unlock();
    sleep_ms(1);
    hold.lock();
  }
  return hold;
}

bool write_and_show(const Session& session, std::string_view line, std::string_view echo) {
  if (!write_line(session, line)) return false;
  show(echo);
  return true;
}

} // namespace

bool write_echoed(const Session& session, std::string_view line, std::string_view echo) {
  // cppcheck-suppress unreadVariable ; the hold is kept for its scope
  const TranscriptHold hold = hold_after_reader(session);
  if (session.options.wait_for_answers) drop_answers();
  return write_and_show(session, line, echo);
}

bool write_plus(const Session& session) {
  // cppcheck-suppress unreadVariable ; the hold is kept for its scope
  const TranscriptHold hold = hold_transcript();
  if (session.options.wait_for_answers) {
    tcflush(session.link.port_fd, TCIFLUSH);
    flushes.fetch_add(1);
    start_answer_line();
  }
  return write_and_show(session, "+++", "+++\n");
}

bool write_frame(const Session& session, std::string_view frame, bool fresh_start) {
  // cppcheck-suppress unreadVariable ; the hold is kept for its scope
  const TranscriptHold hold = hold_transcript();
  if (fresh_start) {
    tcflush(session.link.port_fd, TCIFLUSH);
    flushes.fetch_add(1);
  }
  drop_answers();
  return write_line(session, frame);
}

unsigned input_flushes() { return flushes.load(); }

bool input_waiting(const Session& session) {
  int waiting = 0;
  return ioctl(session.link.port_fd, FIONREAD, &waiting) == 0 && waiting > 0;
}
