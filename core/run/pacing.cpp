#include "run/pacing.h"

#include "run/answers.h"
#include "run/line_writer.h"
#include "run/run_loop.h"
#include "run/run_state.h"

namespace {

// What a fixed-delay run lets gather on the line before it reads again: the pacing delay, so
// that it wakes about twice a line (for the first byte of an answer, and to write the next
// line) rather than once a byte. An answer shows at most that much later, and always before
// the next line's echo: what waits is read before each write.
constexpr long gather_delay_ms = 50;
// The pacing delay after a line, as both forms of the fixed-delay run keep it at the end.
constexpr long pacing_delay_ms = 50;
// How often a fixed-delay run that shows no "atcn" looked for its end: it ends on that grid.
constexpr long end_look_ms = 500;

void shown_only(AnswerChannel& /*answers*/, char /*byte*/) {}
void nothing_before(Run& /*run*/) {}

// A module that answered twice sends its second answer with the first: what waits on the
// line is taken first, and dropped.
void drop_what_came(Run& run) {
  take_waiting(run);
  drop_answers(run.answers);
}

// A stale "OK" from an earlier run, radio data: flushed, and a fresh answer line begins.
void fresh_line(Run& run) {
  flush_input(run);
  start_answer_line(run.answers);
}

} // namespace

const Pacing fixed_delays{
    .kind = PacingKind::fixed_delays,
    .take_text_byte = shown_only,
    .before_line = nothing_before,
    .before_plus = nothing_before,
    .gather_ms = gather_delay_ms,
    .hang_up_look_ms = pacing_delay_ms,
    .end_grid_ms = end_look_ms,
    .atcn_answer_ms = pacing_delay_ms,
    .atcn_hold_ms = end_look_ms,
};

const Pacing answer_driven{
    .kind = PacingKind::answer_driven,
    .take_text_byte = take_answer_byte,
    .before_line = drop_what_came,
    .before_plus = fresh_line,
    .gather_ms = 0,
    .hang_up_look_ms = 0,
    .end_grid_ms = 0,
    .atcn_answer_ms = 0,
    .atcn_hold_ms = 0,
};
