/*
 * Orders each write against the answers around it: older input is dealt with first, then the bytes
 * go out, and an echo shows only once its write succeeded.
 */
#include "run/echoed_write.h"

#include "run/answers.h"
#include "run/line_writer.h"
#include "run/run_loop.h"
#include "run/run_state.h"

bool write_echoed(Run& run, const EchoedLine& line) {
  run.pacing.before_line(run);
  if (!write_line(run, line.bytes)) return false;
  show(run.transcript, line.echo);
  return true;
}

bool write_plus(Run& run) {
  run.pacing.before_plus(run);
  if (!write_line(run, "+++")) return false;
  show(run.transcript, "+++\n");
  return true;
}

bool write_frame(Run& run, std::string_view frame, FrameStart start) {
  switch (start) {
  case FrameStart::flush_input: flush_input(run); break;
  case FrameStart::drop_answers: take_waiting(run); break;
  case FrameStart::keep_answers: break;
  }
  // Neither case above clears lines already queued or marks a begun one stale.
  if (start != FrameStart::keep_answers) drop_answers(run.answers);
  return write_line(run, frame);
}
