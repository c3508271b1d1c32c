#pragma once
// The module's "OK" to "+++", told apart from bytes that only look like it. The module answers
// once its guard time of silence after "+++" has passed, never sooner, and then sends nothing
// unasked; until it is in command mode, radio data from other modules goes on coming. So an
// "OK" counts when it comes at the guard time and no other line follows it for a moment (or,
// with fixed delays, until the first line goes out). Where the user did not name the guard
// time, an "OK" at another time counts too when it is the first line after "+++" and, if it
// came sooner, no other line follows it before the guard time the run believed.

#include <string>

#include "run/clock.h"

/// When an "OK" counts, in ms after "+++" goes out.
struct PlusWindow {
  /// The module's guard time, the soonest a line with no time of its own (a bare
  /// pseudo-terminal) brings its "OK".
  long guard_ms = 1000;
  long from_ms = 1007;   ///< the guard time and the line's time both ways: never sooner...
  long until_ms = 1257;  ///< ...and never later than that and a tolerance
  bool first_ok = false; ///< an "OK" at another time counts when it is the first line
  /// How long after the "OK" no other line may come.
  long settle_ms = 50;
  /// Until this long after "+++" (when the first line goes out with fixed delays), no other
  /// line may come after the "OK" either.
  long quiet_until_ms = 0;
};

struct PlusAnswer {
  Time sent = Time::max(); ///< when the last "+++" went out (from before its write)
  PlusWindow window;
  /// An "OK" that may be the module's, this many ms after "+++"; -1: none. It counts once no
  /// other line has come until `confirmed_after_ms`.
  long candidate_ms = -1;
  long confirmed_after_ms = -1;
  bool lines_before = false; ///< a line came since the last "+++"
  /// Since the run's first "+++": an "OK" that came too soon, or too late, to count; -1: none.
  long too_soon_ms = -1;
  long too_late_ms = -1;
  /// The last characters of the line being received, and how many bytes it has.
  std::string tail;
  std::size_t line_length = 0;
};

/// Right before "+++" is written at `now`: from then on an "OK" counts as `window` says.
void expect_plus_answer(PlusAnswer& answer, Time now, const PlusWindow& window);
/// One byte of the module's text, a line end as '\n', that came at `now`.
void take_plus_answer_byte(PlusAnswer& answer, char byte, Time now);
/// The same for a byte read at `now` that came at some moment since `soonest`: the first read
/// after a stop of the process. An "OK" whose moment may have been in the window counts as if
/// it came at the first moment that fits: the run does not judge a time it did not see.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the chunk's first and last moments
void take_plus_answer_byte(PlusAnswer& answer, char byte, Time soonest, Time now);
/// Whether an "OK" that counts has come since the last "+++", at `now`.
bool plus_answered(const PlusAnswer& answer, Time now);
/// How long after "+++" the "OK" that counts came; -1 while none has, at `now`.
long plus_answer_ms(const PlusAnswer& answer, Time now);
/// While an "OK" waits to be confirmed: when it will be; Time::max() otherwise.
Time plus_answer_confirmed_at(const PlusAnswer& answer);
