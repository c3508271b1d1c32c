#include "run/echoed_write.h"

#include "run/answers.h"
#include "run/line_writer.h"
#include "run/run_loop.h"
#include "run/run_state.h"

namespace {

bool write_and_show(Run& run, std::string_view line, std::string_view echo) {
  if (!write_line(run, line)) return false;
  show(run.transcript, echo);
  return true;
}

} // namespace

bool write_echoed(Run& run, std::string_view line, std::string_view echo) {
  run.pacing.before_line(run);
  return write_and_show(run, line, echo);
}

bool write_plus(Run& run) {
  run.pacing.before_plus(run);
  return write_and_show(run, "+++", "+++\n");
}

bool write_frame(Run& run, std::string_view frame, FrameStart start) {
  switch (start) {
  case FrameStart::flush_input: flush_input(run); break;
  case FrameStart::drop_answers: take_waiting(run); break;
  case FrameStart::keep_answers: break;
  }
  if (start != FrameStart::keep_answers) drop_answers(run.answers);
  return write_line(run, frame);
}
