#pragma once
// How a run's steps follow one another: after fixed delays, as the module's own documents
// describe a session, or after the module's answers (--wait, --json, API mode, speed mode
// auto). The two are policies of one interface, as the two protocols are; the run picks one
// when it is made, and nothing else asks which it is.

#include <string_view>

struct AnswerChannel;
struct Run;

/// Which policy a Pacing is: a protocol keeps its steps for each in a table by this.
enum class PacingKind { fixed_delays, answer_driven };

struct Pacing {
  PacingKind kind;
  /// One byte of the module's text: posted to the answer channel, or shown only.
  void (*take_text_byte)(AnswerChannel& answers, char byte);
  /// Right before a line whose answer counts is written: what came before is no answer to it.
  void (*before_line)(Run& run);
  /// Right before "+++": what came before is no part of its "OK".
  void (*before_plus)(Run& run);
  /// After a chunk came, how long the loop lets more of the module's bytes gather on the line
  /// before it reads again: a fixed-delay run, which waits for no answer, then wakes once or
  /// twice for an answer instead of once for each byte. 0: each chunk as it comes.
  long gather_ms;
  /// After the session closed, how long from the last write the line is still looked at for
  /// a hang-up before the run ends.
  long hang_up_look_ms;
  /// A run that shows nothing for "atcn" ends on this grid from its start (the 500 ms looks of
  /// the tools' first form); 0: at once.
  long end_grid_ms;
  /// A run that shows "atcn" lets its answer arrive this long after it, shown, before the end;
  /// then holds the end this long more.
  long atcn_answer_ms;
  long atcn_hold_ms;
};

/// The fixed-delay schedule.
extern const Pacing fixed_delays;
/// The answer-driven sequencing.
extern const Pacing answer_driven;
